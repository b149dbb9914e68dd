// The card face, the template of every card view: the picture panel with the logo, the car name,
// six attribute rows and the cover. The table, the gallery and the home hero show it.
#pragma once

#include "engine/object.h"

namespace game {

// The card view's own size: 984 wide, picture, name and six rows of 120 with 8 between.
inline constexpr float kCardWidth = 984;
inline constexpr float kCardHeight = 1060;

// The card face: picture panel with the logo, the car name, six attribute rows (buttons named
// "Price", "Range", "Charge time", "Battery", "Power", "Boot") and the cover on top.
engine::Template CardTemplate();

}  // namespace game
