// GuestManager: the guest prompt after each catalogue load and guest mode once it is accepted.
#pragma once

#include <vector>

#include "engine/object.h"
#include "engine/routine.h"
#include "engine/ui.h"

namespace game {

class GuestManager : public engine::Behaviour {
  public:
    static GuestManager* ins;

    engine::Ref<engine::Text> msgText;
    bool guestLogin = false;  // guest mode accepted in this run
    std::vector<engine::Ref<engine::Button>> nonInteratable;

    static constexpr const char* kPrompt =
        "Please login using Quorvel app to play Multiplayer Game";

    // Shows the prompt when the store marks guest mode and it has not been accepted yet.
    void CheckGuestLogin();
    // Accepts guest mode (the prompt's button).
    void GuestLogin();
    bool IsGuestLogin() const { return guestLogin; }

    void on_create() override;
    void on_destroy() override;

  private:
    engine::Routine GuestLoginRoutine();
};

}  // namespace game
