// The menu's own screens: the main menu with its tab bar and tab panels (home with the play
// buttons, leaderboards, league, all cards, profile), the bottom panel, settings, the game-type
// choice, the disclaimer, the guest prompt, the invitation badge and list.
#pragma once

#include "engine/object.h"

namespace game {

class UIManager;

// Builds them under the scene's canvas and registers them with the UIManager's fields.
void BuildMenuScreens(engine::Object* canvas, UIManager& ui);
// After the catalogue's gallery exists: puts it in the cards tab with its scroller.
void FinishMenuScreens(engine::Object* canvas, UIManager& ui);

}  // namespace game
