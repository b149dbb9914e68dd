// The building blocks that the standings screens are laid out with: panels, labels, buttons,
// list viewports and the league's colours; the palette and the type scale are game/shell's.
#pragma once

#include <string>

#include "engine/math.h"
#include "engine/object.h"
#include "engine/ui.h"
#include "game/screens/StandingsRules.h"
#include "game/shell/LookKit.h"
#include "game/shell/TypeScale.h"

namespace game {

class ListStack;

namespace standings_look {

// The look's type scale (game/shell/TypeScale.h).
using look::kBody;
using look::kCaption;
using look::kHeading;
using look::kTitle;

// A league tier's colour, parsed from its colour string in the endpoint table.
engine::Color TierColor(standings::Tier tier);
// Gold, silver and bronze for ranks 1 to 3; the plain track for every other rank.
engine::Color PodiumColor(int rank);
// The tier's medal picture (assets/medals/).
engine::PictureRef MedalPicture(standings::Tier tier);

// The look kit's own builders.
using kit::Node;
using kit::Panel;
// Places by the top-left corner and size, y down, in the parent's rectangle.
void Place(engine::Object* o, float left, float top, float width, float height);
// Stretches across the parent's width less the margins, hanging from its top edge at top.
void PlaceRow(engine::Object* o, float left, float right, float top, float height);
// Fills the parent less the margins on each side.
void PlaceFill(engine::Object* o, float left, float top, float right, float bottom);
// A text child filling o's rectangle less the padding.
engine::Text* Label(engine::Object* o, const std::string& name, const std::string& text, float size,
                    bool bold, engine::TextAlign align, engine::Color color);
// A text placed like Place.
engine::Text* LabelAt(engine::Object* parent, const std::string& name, const std::string& text,
                      float size, bool bold, engine::TextAlign align, engine::Color color,
                      float left, float top, float width, float height);
// A button with its lip: teal with navy text when primary, a dark panel with white text if not.
engine::Button* ActionButton(engine::Object* parent, const std::string& name,
                             const std::string& label, bool primary, float left, float top,
                             float width, float height);
// A round back button with a chevron, top left of a screen.
engine::Button* BackButton(engine::Object* parent, const std::string& name);
// A hidden notice panel across the screen at top: a bold heading over a line of body text.
engine::Object* Notice(engine::Object* parent, const std::string& name, const std::string& heading,
                       const std::string& body, float top);
// The screen's navy backdrop with the soft gradient of the look.
void Backdrop(engine::Object* o);
// A clipped, scrolling viewport placed like Place (or, with a height of 0, reaching down to the
// parent's bottom edge with the same margin right as left), with a content element inside hanging
// from its top and stacking its rows. Gives the content; the viewport is its parent.
engine::Object* ScrollList(engine::Object* parent, const std::string& name, float left, float top,
                           float width, float height, float spacing);

}  // namespace standings_look
}  // namespace game
