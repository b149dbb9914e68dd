// The match table laid out for the 1080 x 1920 portrait canvas: the card template, both sides,
// the timers, the round pop-up, the result screen, the waiting screen and the message box.
#pragma once

#include <string>

#include "engine/math.h"
#include "engine/object.h"
#include "game/shell/Palette.h"

namespace game {

class UIManager;

// The card face: picture panel with the logo, the car name, six attribute rows (buttons named
// "Price", "Range", "Charge time", "Battery", "Power", "Boot") and the cover on top.
engine::Template CardTemplate();

// The match screens, each built under parent and registered with the UIManager's fields. The
// game-play screen holds both Player sides (given to the match controller on managers), the
// timers (whose TimerManager goes on managers, which stays active) and the round pop-up.
engine::Object* BuildGamePlayContainer(engine::Object* parent, UIManager& ui,
                                       engine::Object* managers);
engine::Object* BuildWinLoseContainer(engine::Object* parent, UIManager& ui);
engine::Object* BuildWaitingContainer(engine::Object* parent, UIManager& ui);
engine::Object* BuildLoadingCanvas(engine::Object* parent, UIManager& ui);
// The message box lives on its own root, which survives scene loads.
engine::Object* BuildMessageBox(engine::Engine& e);

}  // namespace game
