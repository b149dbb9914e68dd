// The match table laid out for the 1080 x 1920 portrait canvas: both sides, the timers, the round
// pop-up, the waiting screen, the loading screen and the message box. The card face is in
// CardFace.h, the result screen in ResultScreen.h.
#pragma once

#include <string>

#include "engine/math.h"
#include "engine/object.h"
#include "game/shell/Palette.h"

namespace game {

class UIManager;

// The match screens, each built under parent and registered with the UIManager's fields. The
// game-play screen holds both Player sides (given to the match controller on managers), the
// timers (whose TimerManager goes on managers, which stays active) and the round pop-up.
engine::Object* BuildGamePlayContainer(engine::Object* parent, UIManager& ui,
                                       engine::Object* managers);
engine::Object* BuildWaitingContainer(engine::Object* parent, UIManager& ui);
engine::Object* BuildLoadingCanvas(engine::Object* parent, UIManager& ui);
// The message box lives on its own root, which survives scene loads.
engine::Object* BuildMessageBox(engine::Engine& e);

}  // namespace game
