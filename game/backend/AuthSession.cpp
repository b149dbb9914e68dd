// The sign-in transfer and its reply (success, msg, token); the token never leaves this file
// except as the Authorization header of game-backend requests.
#include "game/backend/AuthSession.h"

#include <algorithm>
#include <charconv>

#include "engine/log.h"
#include "game/backend/JsonValue.h"
#include "game/model/ServerStatics.h"

namespace game {

namespace {
constexpr long kTooManyRequests = 429;
}  // namespace

AuthSession& AuthSession::ins() {
    static AuthSession session;
    return session;
}

std::vector<engine::WebHeader> AuthSession::Headers() const {
    if (token_.empty())
        return {};
    return {{"Authorization", "Bearer " + token_}};
}

void AuthSession::Reset() {
    request_.cancel();
    employeeId_.clear();
    dealershipBrands_.clear();
    handOff_.clear();
    token_.clear();
    refusal_.reset();
    waiting_.clear();
}

void AuthSession::SignIn(std::function<void(bool)> done) {
    if (done)
        waiting_.push_back(std::move(done));
    if (request_)
        return;
    engine::WebClient* web = engine::WebClient::current();
    if (!web || employeeId_.empty()) {
        engine::log_error(web ? "Sign-in skipped: no employee identifier from the hand-off"
                              : "Sign-in skipped: no web client");
        Finish(false);
        return;
    }
    engine::WebForm form;
    form.add_field("employee_id", employeeId_);
    if (!handOff_.empty())
        form.add_field("hand_off", handOff_);
    refusal_.reset();
    request_ = web->post_form(ServerStatics::SERVER_API_BASE_URL + ServerStatics::USER_LOGIN, form,
                              {"Login", {}}, [this](const engine::WebResponse& r) { OnReply(r); });
}

namespace {

// Retry-After in seconds; the date form, a missing or a nonsense value give the minute the
// server's message speaks of.
int RetryAfterSeconds(const std::string& text) {
    int seconds = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), seconds);
    if (ec != std::errc() || end != text.data() + text.size() || text.empty())
        seconds = 60;
    return std::clamp(seconds, AuthSession::kMinRetrySeconds, AuthSession::kMaxRetrySeconds);
}

}  // namespace

void AuthSession::OnReply(const engine::WebResponse& r) {
    auto reply = JsonValue::Parse(r.body);
    if (r.status == kTooManyRequests) {
        std::string message = reply ? (*reply)["message"].Value() : std::string();
        refusal_ = Refusal{message.empty() ? kRefusedMessage : message,
                           RetryAfterSeconds(r.header("Retry-After"))};
        engine::log_error("Sign-in refused for " + employeeId_ + ": " + refusal_->message +
                          " (again in " + std::to_string(refusal_->retryAfterSeconds) + " s)");
        token_.clear();
        Finish(false);
        return;
    }
    std::string token = reply && (*reply)["success"].AsBool() ? (*reply)["token"].Value() : "";
    if (token.empty()) {
        std::string msg = reply ? (*reply)["msg"].Value() : "";
        engine::log_error("Sign-in failed for " + employeeId_ + ": " +
                          (msg.empty() ? r.error : msg));
    } else {
        engine::debug_log("Signed in as employee " + employeeId_);
    }
    token_ = std::move(token);
    Finish(!token_.empty());
}

void AuthSession::Finish(bool ok) {
    // The completion runs inside the transfer's own completion: let go of the handle first, so a
    // waiter that signs in again starts a fresh transfer.
    request_ = engine::WebRequest();
    auto waiting = std::move(waiting_);
    waiting_.clear();
    for (auto& w : waiting)
        w(ok);
}

}  // namespace game
