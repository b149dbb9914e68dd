// Secondary screens that slide in from the right and out again, and the game-information page.
#pragma once

#include <string>

#include "engine/object.h"
#include "engine/ui.h"

namespace game {

class OtherContainer : public engine::Behaviour {
  public:
    void DisplayScreen(engine::Object* screen);
    void CloseScreen(engine::Object* screen);
    // Opens the game-information page on the operator's web site in the browser.
    void OpenURL();
};

// Shows a text on a panel that slides up into place; it has no close of its own.
class AlertBox : public engine::Behaviour {
  public:
    engine::ObjectRef alertBox;
    engine::Ref<engine::Text> alertText;
    void ShowAlertBox(const std::string& text);
};

}  // namespace game
