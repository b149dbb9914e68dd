// The game's palette and the placement helpers that every screen builder shares.
#pragma once

#include "engine/math.h"
#include "engine/object.h"

namespace game {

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

}  // namespace game
