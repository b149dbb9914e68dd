// APIManager's match reports and the presence loop, which sends outside the pipeline.
#include <memory>

#include "engine/log.h"
#include "engine/web_request.h"
#include "game/backend/APIManager.h"
#include "game/backend/AuthSession.h"
#include "game/backend/GuestManager.h"
#include "game/backend/UserProfileManager.h"
#include "game/model/MatchSeams.h"
#include "game/model/ServerStatics.h"

namespace game {

namespace {

bool GuestAccepted() {
    return GuestManager::ins && GuestManager::ins->guestLogin;
}

std::string UserId() {
    return UserProfileManager::ins ? UserProfileManager::ins->GetUserId() : std::string();
}

MatchReport CurrentMatch() {
    return MatchSeams::CurrentMatch ? MatchSeams::CurrentMatch() : MatchReport{};
}

std::string Scope() {
    return std::to_string(static_cast<int>(CurrentMatch().game));
}

// Each report kind has one callback, made once and shared by all its requests: the reply goes
// to the debug log and nothing else reads it.
const ApiReplyCallback& MatchStartLogged() {
    static const ApiReplyCallback callback = [](const JsonValue& r) {
        engine::debug_log("MatchStart reply " + LoggableReply(r));
    };
    return callback;
}

const ApiReplyCallback& MatchWinLogged() {
    static const ApiReplyCallback callback = [](const JsonValue& r) {
        engine::debug_log("MatchWin reply " + LoggableReply(r));
    };
    return callback;
}

}  // namespace

void APIManager::MatchStart() {
    if (GuestAccepted())
        return;
    engine::debug_log("MatchStart");
    engine::WebForm form;
    form.add_field("leader_board_type", Scope()).add_field("user_id", UserId());
    ApiRequest(ApiRequestType::MatchStart, MatchStartLogged(), form, false);
}

void APIManager::SoloMatchStart(MatchSeams::SoloStarted done) {
    // A guest reports nothing, and a run without a web client cannot: the match is dealt at once.
    if (GuestAccepted() || !engine::WebClient::current()) {
        if (done)
            done(std::nullopt, {});
        return;
    }
    engine::debug_log("MatchStart");
    engine::WebForm form;
    form.add_field("leader_board_type", Scope())
        .add_field("user_id", UserId())
        .add_field("game_type", std::to_string(CurrentMatch().gameType));
    ApiRequest(
        ApiRequestType::MatchStart,
        [done](const JsonValue& r) {
            engine::debug_log("MatchStart reply " + LoggableReply(r));
            const std::string id = r["match_id"].Value();
            const std::string seed = r["seed"].Value();
            std::int64_t value = 0;
            const bool ok = r["success"].AsBool() && !id.empty() && !seed.empty() &&
                            seed.find_first_not_of("0123456789") == std::string::npos &&
                            seed.size() < 12;
            if (ok)
                value = std::stoll(seed);
            if (done)
                done(ok ? std::optional<std::int64_t>(value) : std::nullopt, ok ? id : "");
        },
        form, false);
}

void APIManager::MatchWin() {
    if (GuestAccepted())
        return;
    engine::debug_log("MatchWin");
    MatchReport match = CurrentMatch();
    const std::string& score = match.score;
    bool online = match.online;
    engine::WebForm form;
    form.add_field("leader_board_type", Scope())
        .add_field("user_id", UserId())
        .add_field("score", score)
        .add_field("score", online ? score : "0");
    if (!online) {
        form.add_field("match_id", match.matchId).add_field("picks", match.picks);
    }
    ApiRequest(ApiRequestType::MatchWin, MatchWinLogged(), form, false);
}

void APIManager::SetOnlineStatus() {
    if (presenceRunning_)
        return;
    presenceRunning_ = true;
    start_routine(OnlineStatusLoop());
}

engine::Routine APIManager::OnlineStatusLoop() {
    engine::debug_log("SetOnline");
    engine::WebRequest request;
    // Shared, because the sign-in may end after this routine was stopped.
    auto signedIn = std::make_shared<bool>(false);
    // The condition captures a plain pointer: this compiler destroys the temporaries of a
    // co_await operand twice, so a capture with a destructor there must be avoided.
    const bool* signedInFlag = signedIn.get();
    if (engine::WebClient* web = engine::WebClient::current()) {
        engine::WebForm form;
        form.add_field("user_id", UserId());
        request =
            web->post_form(ServerStatics::SERVER_API_BASE_URL + ServerStatics::SET_ONLINE_STATUS,
                           form, {"SetOnline", AuthSession::ins().Headers()});
        co_await engine::WaitUntil([&request] { return request.done(); });
        // A refused token is renewed as the pipeline does; the next signal follows the sign-in.
        if (request.response().status == 401 && AuthSession::ins().CanSignIn()) {
            AuthSession::ins().DropToken();
            AuthSession::ins().SignIn([signedIn](bool) { *signedIn = true; });
            co_await engine::WaitUntil([signedInFlag] { return *signedInFlag; });
        }
    } else {
        co_await engine::NextFrame{};
    }
    request.cancel();
    Wait(5, [this] { start_routine(OnlineStatusLoop()); });
}

}  // namespace game
