// The addresses of the request kinds, from ServerStatics.
#include "game/backend/RequestKinds.h"

#include "game/model/ServerStatics.h"

namespace game {

void GetAllCard::Call(const std::optional<engine::WebForm>&) {
    PostForm(ServerStatics::SERVER_API_BASE_URL + ServerStatics::CARD_LIST, std::nullopt);
}
void GetLeaderboard::Call(const std::optional<engine::WebForm>& form) {
    PostForm(ServerStatics::SERVER_API_BASE_URL + ServerStatics::LEADERBOARD, form);
}
void GetLeagueData::Call(const std::optional<engine::WebForm>& form) {
    PostForm(ServerStatics::SERVER_API_BASE_URL + ServerStatics::LEAGUE, form);
}
void GetArchiveData::Call(const std::optional<engine::WebForm>& form) {
    PostForm(ServerStatics::SERVER_API_BASE_URL + ServerStatics::ARCHIVE, form);
}
void GetOnlinePlayer::Call(const std::optional<engine::WebForm>& form) {
    PostForm(ServerStatics::SERVER_API_BASE_URL + ServerStatics::GET_ONLINE_PLAYERS, form);
}
void GetBrandList::Call(const std::optional<engine::WebForm>&) {
    Get(ServerStatics::SERVER_QUORVEL_API_BASE_URL + ServerStatics::GET_BRAND_LIST);
}
void MatchStart::Call(const std::optional<engine::WebForm>& form) {
    PostForm(ServerStatics::SERVER_API_BASE_URL + ServerStatics::MATCH_START, form);
}
void MatchWin::Call(const std::optional<engine::WebForm>& form) {
    PostForm(ServerStatics::SERVER_API_BASE_URL + ServerStatics::MATCH_WIN, form);
}
void Login::Call(const std::optional<engine::WebForm>& form) {
    PostForm(ServerStatics::SERVER_API_BASE_URL + ServerStatics::USER_LOGIN, form);
}

std::unique_ptr<Api_Call> Api_Call::Make(ApiRequestType type) {
    switch (type) {
        case ApiRequestType::GetAllCard:
            return std::make_unique<GetAllCard>();
        case ApiRequestType::GetLeaderboard:
            return std::make_unique<GetLeaderboard>();
        case ApiRequestType::GetLeagueData:
            return std::make_unique<GetLeagueData>();
        case ApiRequestType::GetArchiveData:
            return std::make_unique<GetArchiveData>();
        case ApiRequestType::GetOnlinePlayer:
            return std::make_unique<GetOnlinePlayer>();
        case ApiRequestType::GetBrandList:
            return std::make_unique<GetBrandList>();
        case ApiRequestType::MatchStart:
            return std::make_unique<MatchStart>();
        case ApiRequestType::MatchWin:
            return std::make_unique<MatchWin>();
        case ApiRequestType::Login:
            return std::make_unique<Login>();
    }
    return nullptr;
}

std::string_view ToString(ApiRequestType type) {
    switch (type) {
        case ApiRequestType::GetAllCard:
            return "GetAllCard";
        case ApiRequestType::GetLeaderboard:
            return "GetLeaderboard";
        case ApiRequestType::GetLeagueData:
            return "GetLeagueData";
        case ApiRequestType::GetArchiveData:
            return "GetArchiveData";
        case ApiRequestType::GetOnlinePlayer:
            return "GetOnlinePlayer";
        case ApiRequestType::GetBrandList:
            return "GetBrandList";
        case ApiRequestType::MatchStart:
            return "MatchStart";
        case ApiRequestType::MatchWin:
            return "MatchWin";
        case ApiRequestType::Login:
            return "Login";
    }
    return "?";
}

}  // namespace game
