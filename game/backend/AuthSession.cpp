// The sign-in transfer and its reply (success, msg, token); the token never leaves this file
// except as the Authorization header of game-backend requests.
#include "game/backend/AuthSession.h"

#include "engine/log.h"
#include "game/backend/JsonValue.h"
#include "game/model/ServerStatics.h"

namespace game {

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
    token_.clear();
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
    request_ = web->post_form(ServerStatics::SERVER_API_BASE_URL + ServerStatics::USER_LOGIN, form,
                              {"Login", {}}, [this](const engine::WebResponse& r) {
                                  auto reply = JsonValue::Parse(r.body);
                                  std::string token = reply && (*reply)["success"].AsBool()
                                                          ? (*reply)["token"].Value()
                                                          : std::string();
                                  if (token.empty()) {
                                      std::string msg = reply ? (*reply)["msg"].Value() : "";
                                      engine::log_error("Sign-in failed for " + employeeId_ + ": " +
                                                        (msg.empty() ? r.error : msg));
                                  } else {
                                      engine::debug_log("Signed in as employee " + employeeId_);
                                  }
                                  token_ = std::move(token);
                                  Finish(!token_.empty());
                              });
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
