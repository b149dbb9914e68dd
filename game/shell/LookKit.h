// Small builders for the menu's look: panels, labels, primary and secondary buttons with their
// lips, icon tiles, pills and dim overlays, all placed by top-left corner on the canvas.
#pragma once

#include <string>

#include "engine/math.h"
#include "engine/object.h"
#include "engine/ui.h"

namespace game::kit {

engine::Color Hex(const char* html, float alpha = 1);

// A named child placed by its top-left corner (canvas units, y down) inside its parent.
engine::Object* At(engine::Object* parent, const std::string& name, float left, float top,
                   float width, float height);
engine::Object* Fill(engine::Object* parent, const std::string& name);
engine::Image* Panel(engine::Object* o, engine::Color color, float radius);
// A vertical gradient over the panel's colour.
void Gradient(engine::Object* o, engine::Color top, engine::Color bottom);
void SoftShadow(engine::Object* o, float blur = 36, float dy = 14, float alpha = 0.38f);
engine::Text* Label(engine::Object* parent, const std::string& name, const std::string& text,
                    float size, bool bold, engine::Color color, engine::TextAlign align, float left,
                    float top, float width, float height);
// A rounded button standing on a darker lip; primary is teal with navy text, secondary is a dark
// panel with white text. The label is the child "Label".
engine::Button* Button(engine::Object* parent, const std::string& name, const std::string& label,
                       bool primary, float left, float top, float width, float height,
                       float size = 44);
// A full-screen dim layer that swallows presses, for modal screens.
engine::Object* Overlay(engine::Object* parent, const std::string& name, float alpha = 0.78f);
// A section label: caption bold upper case in the muted colour.
engine::Text* Section(engine::Object* parent, const std::string& name, const std::string& text,
                      float left, float top);

}  // namespace game::kit
