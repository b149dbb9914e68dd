// The match table laid out for the 1080 x 1920 portrait canvas: the card template, both sides,
// the timers, the round pop-up, the result screen, the waiting screen and the message box.
#pragma once

#include <string>

#include "engine/math.h"
#include "engine/object.h"

namespace game {

class UIManager;

namespace look {
// The palette of the game's look.
engine::Color Navy();
engine::Color Surface();
engine::Color Teal();
engine::Color Gold();
engine::Color Ink();
engine::Color Plate();
engine::Color WinGreen();
engine::Color LossRed();
engine::Color DrawAmber();
engine::Color TextSecondary();
}  // namespace look

// Places an object by its top-left corner and size in its parent's rectangle (canvas units,
// y down as in the mockups); the pivot is the object's centre.
void PlaceTopLeft(engine::Object* o, float left, float top, float width, float height);
// Makes an object fill its parent.
void Stretch(engine::Object* o);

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
