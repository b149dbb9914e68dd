// OpenOtherApp: the launch screen's hand-off from the host app, the employee look-up on the
// operator's API and the sign-in on the game backend, then the menu scene.
#pragma once

#include <optional>
#include <string>
#include <utility>

#include "engine/object.h"
#include "engine/ui.h"
#include "engine/web_request.h"

namespace game {

class OpenOtherApp : public engine::Behaviour {
  public:
    engine::Ref<engine::Text> appText;  // the launch screen's status line
    engine::ObjectRef guestButton;      // offered once sign-in cannot go on
    std::string text;                   // the raw hand-off as read

    // Starts the employee look-up with the text of a typed-identifier element, unchanged.
    void OnButtonClicked(const engine::Text& loginId);
    // Guest mode: stores the empty record and the guest mark, then opens the menu scene.
    void EnterGuestMode();

    // The launch screen's messages.
    static constexpr const char* kUserNotFound = "User not found";
    static constexpr const char* kLoginSuccess = "Login Success";
    static constexpr const char* kBadHandOff =
        "The sign-in data from the Quorvel app could not be read. Please open the game from the "
        "Quorvel app again, or play as a guest.";
    static constexpr const char* kNoIdentifier =
        "The launch link carries no employee identifier. Please open the game from the Quorvel "
        "app again, or play as a guest.";
    static constexpr const char* kSigningIn = "Signing in...";
    static constexpr const char* kLookUpFailed =
        "Sign-in is not available right now. Please try again later, or play as a guest.";

    void on_start() override;
    void on_destroy() override;

  private:
    void ReadHandOff();
    void GetEmployeeDetail(const std::string& id, const std::string& handOff = {});
    void OnEmployeeDetail(const engine::WebResponse& response);
    void SignIn();
    // Opens the menu once the look-up and the sign-in are both in.
    void Proceed();
    void ShowProblem(const std::string& message);
    void OpenMenu();

    engine::WebRequest lookUp_;
    bool lookedUp_ = false;
    std::optional<bool> signedIn_;  // none while the sign-in is under way
};

// The employee identifier of an iOS launch URL: the second piece after "?", then the second
// piece of that after "=" (the parameter's name is not tested). None without "?" or "=".
std::optional<std::string> EmployeeIdFromLaunchUrl(const std::string& url);

// A launch value that is the operator's signed hand-off ("<code>.<expiry>.<signature>") carries
// the employee code before its first "."; the first of the pair is the employee code, the second
// the hand-off to pass on (empty for a bare employee code).
std::pair<std::string, std::string> SplitSignedHandOff(const std::string& value);

}  // namespace game
