// GameInviteItem: one row of the invitation list, the invitation's text and when it came.
#pragma once

#include <ctime>
#include <string>

#include "engine/multicast.h"
#include "engine/object.h"
#include "engine/ui.h"

namespace game {

class GameInviteItem : public engine::Behaviour {
  public:
    engine::Multicast<> OnInviteItemClicked;
    engine::Ref<engine::Text> messageText;
    engine::Ref<engine::Text> invitationTimeText;
    // The row's buttons: accept raises OnInviteItemClicked; dismiss raises OnDismissClicked.
    engine::Ref<engine::Button> acceptButton;
    engine::Ref<engine::Button> dismissButton;
    engine::Multicast<> OnDismissClicked;

    // The text, and the device's local time now as "h:mm:ss tt".
    void SetMessage(const std::string& text);
    // Bound to the row's accept button.
    void OnInviteAcceptButtonClicked();

    // "h:mm:ss tt": the hour 1 to 12 without a leading zero, then AM or PM.
    static std::string TimeText(const std::tm& local);

  private:
    void Wire();
    bool wired_ = false;
};

}  // namespace game
