// The menu scene's parts that belong to the backend layer: the API manager, the user profile and
// guest managers, the profile texts, the guest prompt, the card gallery and the picture progress
// on the loading overlay. MenuScene calls this while it builds.
#pragma once

#include "engine/object.h"

namespace game {

class UIManager;

// Builds under canvas and managers, inside the scene's build scope (so the managers' on_create
// sees every field set). The gallery's content element becomes ui.allCardsParent.
void AddBackendToMenu(engine::Object* canvas, engine::Object* managers, UIManager& ui);

}  // namespace game
