// The table of request kinds and the request object that sends a row of it.
#include "game/backend/RequestKinds.h"

#include <array>

#include "game/model/ServerStatics.h"

namespace game {

namespace {

using M = RequestKind::Method;
using S = RequestKind::Service;
using T = ApiRequestType;
using SS = ServerStatics;

// The brand list is the only GET and the only request to the operator's API, so it never carries
// the game backend's token; the sign-in obtains the token and so cannot carry one.
const std::array<RequestKind, 9> kKinds{{
    {T::GetAllCard, "GetAllCard", M::PostForm, S::GameBackend, &SS::CARD_LIST, true, false},
    {T::GetLeaderboard, "GetLeaderboard", M::PostForm, S::GameBackend, &SS::LEADERBOARD, true,
     true},
    {T::GetLeagueData, "GetLeagueData", M::PostForm, S::GameBackend, &SS::LEAGUE, true, true},
    {T::GetArchiveData, "GetArchiveData", M::PostForm, S::GameBackend, &SS::ARCHIVE, true, true},
    {T::GetOnlinePlayer, "GetOnlinePlayer", M::PostForm, S::GameBackend, &SS::GET_ONLINE_PLAYERS,
     true, true},
    {T::GetBrandList, "GetBrandList", M::Get, S::Operator, &SS::GET_BRAND_LIST, false, false},
    {T::MatchStart, "MatchStart", M::PostForm, S::GameBackend, &SS::MATCH_START, true, true},
    {T::MatchWin, "MatchWin", M::PostForm, S::GameBackend, &SS::MATCH_WIN, true, true},
    {T::Login, "Login", M::PostForm, S::GameBackend, &SS::USER_LOGIN, false, true},
}};

}  // namespace

std::string RequestKind::Address() const {
    const std::string& base = service == Service::Operator
                                  ? ServerStatics::SERVER_QUORVEL_API_BASE_URL
                                  : ServerStatics::SERVER_API_BASE_URL;
    return base + *path;
}

std::span<const RequestKind> RequestKinds() {
    return kKinds;
}

const RequestKind& KindOf(ApiRequestType type) {
    // The table is in the order of the enumeration; a test checks that it stays so.
    return kKinds.at(static_cast<std::size_t>(type));
}

std::string_view ToString(ApiRequestType type) {
    const auto i = static_cast<std::size_t>(type);
    return i < kKinds.size() ? kKinds[i].name : "?";
}

void KindCall::Call(const std::optional<engine::WebForm>& form) {
    if (kind_.method == RequestKind::Method::Get)
        Get(kind_.Address());
    else
        PostForm(kind_.Address(), kind_.sendsForm ? form : std::nullopt);
}

std::unique_ptr<Api_Call> Api_Call::Make(ApiRequestType type) {
    return std::make_unique<KindCall>(KindOf(type));
}

}  // namespace game
