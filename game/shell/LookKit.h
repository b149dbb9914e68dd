// Small builders for the menu's look: panels, labels, primary and secondary buttons with their
// lips, icon tiles, pills and dim overlays, all placed by top-left corner on the canvas.
#pragma once

#include <string>

#include "engine/math.h"
#include "engine/object.h"
#include "engine/ui.h"
#include "game/shell/TypeScale.h"

namespace game::kit {

engine::Color Hex(const char* html, float alpha = 1);

// A named child placed by its top-left corner (canvas units, y down) inside its parent.
engine::Object* At(engine::Object* parent, const std::string& name, float left, float top,
                   float width, float height);
engine::Object* Fill(engine::Object* parent, const std::string& name);
// A named child, not yet placed (it keeps the engine's default rectangle).
engine::Object* Node(engine::Object* parent, const std::string& name);
// A rounded rectangle of a colour on o.
engine::Image* Panel(engine::Object* o, engine::Color color, float radius = 0);
// A text on o.
engine::Text* AddText(engine::Object* o, const std::string& text, float size, bool bold,
                      engine::TextAlign align, engine::Color color);
// A named child placed like At, holding a text.
engine::Object* TextNode(engine::Object* parent, const std::string& name, const std::string& text,
                         float size, bool bold, engine::TextAlign align, engine::Color color,
                         float left, float top, float width, float height);
// A picture of the packaged match art (assets/match/), one shared picture per file for the run,
// and an image on o that shows it and takes no taps.
engine::PictureRef Art(const std::string& file);
engine::Image* AddArt(engine::Object* o, const std::string& file);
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

// The builders above and the type scale by their plain names, for a screen builder's file:
// `using namespace kit::plain;`.
namespace plain {
using kit::AddArt;
using kit::AddText;
using kit::Art;
using kit::Node;
using kit::TextNode;
using look::kBody;
using look::kCaption;
using look::kHeading;
using look::kTitle;
}  // namespace plain

}  // namespace game::kit
