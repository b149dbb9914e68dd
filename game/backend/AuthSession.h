// AuthSession: the game backend's sign-in for this run. The token lives in memory only: it is
// never stored, logged or shown, and each launch signs in again through the hand-off.
#pragma once

#include <functional>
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
    bool CanSignIn() const { return !employeeId_.empty(); }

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

    // Forgets the token (a reply refused it) but keeps the identifier.
    void DropToken() { token_.clear(); }
    // Forgets everything (tests, and a new hand-off).
    void Reset();

    // The text that stands for a token wherever a reply that holds one is logged.
    static constexpr const char* kRedacted = "<redacted>";

  private:
    void Finish(bool ok);
    std::string employeeId_;
    std::string token_;
    engine::WebRequest request_;
    std::vector<std::function<void(bool)>> waiting_;
};

}  // namespace game
