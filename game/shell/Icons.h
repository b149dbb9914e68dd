// The game's icon set: white line pictures in assets/icons/ (drawn by scripts/make-icon-art),
// tinted where they are shown.
#pragma once

#include <string>

#include "engine/math.h"
#include "engine/object.h"
#include "engine/ui.h"

namespace game {

// The picture of the icon NAME (assets/icons/NAME.png), one shared picture per icon for the run.
engine::PictureRef IconPicture(const std::string& name);

// A child "Icon" (or name) of parent placed by its top-left corner, showing the icon in the
// colour; it takes no presses, so the button under it still does.
engine::Image* AddIcon(engine::Object* parent, const std::string& icon, engine::Color color,
                       float left, float top, float size, const std::string& name = "Icon");

}  // namespace game
