// AuthSession: the game backend's sign-in for this run. The token lives in memory only: it is
// never stored, logged or shown, and each launch signs in again through the hand-off.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/web_request.h"

namespace game {

class AuthSession {
  public:
    static AuthSession& ins();

    // The employee identifier of the launch hand-off, kept so that an expired token can be
    // renewed without the host app.
    void SetEmployeeId(std::string id) { employeeId_ = std::move(id); }
    const std::string& EmployeeId() const { return employeeId_; }
    // The operator's signed hand-off, sent with the identifier; like the token it is never
    // logged or stored.
    void SetHandOff(std::string handOff) { handOff_ = std::move(handOff); }
    bool CanSignIn() const { return !employeeId_.empty(); }

    // The brands the signed-in employee's dealership sells, from the look-up of this run (empty
    // when the look-up gave none).
    void SetDealershipBrands(std::vector<std::string> brands) {
        dealershipBrands_ = std::move(brands);
    }
    const std::vector<std::string>& DealershipBrands() const { return dealershipBrands_; }

    bool HasToken() const { return !token_.empty(); }
    // The token itself, for the room and chat services' connect (which take it from the client
    // and the user id from it); never to be logged or stored.
    const std::string& Token() const { return token_; }
    // The header every game-backend request carries while signed in; nothing when not.
    std::vector<engine::WebHeader> Headers() const;

    // Posts "employee_id" to the backend's login path and keeps the token of a successful reply.
    // done(true) when a token was obtained. Calls made while a sign-in is under way wait for it
    // and share its result, so a burst of expired requests signs in once.
    void SignIn(std::function<void(bool)> done);
    bool SigningIn() const { return static_cast<bool>(request_); }

    // A sign-in the server refused for now (HTTP 429: too many attempts): what it said, and after
    // how many seconds it asks to be tried again.
    struct Refusal {
        std::string message;
        int retryAfterSeconds = 60;
    };
    // The refusal of the latest sign-in; none when it was not refused so.
    const std::optional<Refusal>& LastRefusal() const { return refusal_; }
    // The bounds a Retry-After is kept within: a reply cannot make the client retry at once in a
    // loop, nor wait for ever.
    static constexpr int kMinRetrySeconds = 1;
    static constexpr int kMaxRetrySeconds = 600;
    static constexpr const char* kRefusedMessage =
        "Too many sign-in attempts. Please try again in a minute.";

    // Forgets the token (a reply refused it) but keeps the identifier.
    void DropToken() { token_.clear(); }
    // Forgets everything (tests, and a new hand-off).
    void Reset();

    // The text that stands for a token wherever a reply that holds one is logged.
    static constexpr const char* kRedacted = "<redacted>";

  private:
    void Finish(bool ok);
    void OnReply(const engine::WebResponse& r);
    std::string employeeId_;
    std::vector<std::string> dealershipBrands_;
    std::string handOff_;
    std::optional<Refusal> refusal_;
    std::string token_;
    engine::WebRequest request_;
    std::vector<std::function<void(bool)>> waiting_;
};

}  // namespace game
