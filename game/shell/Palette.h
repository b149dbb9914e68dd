// The game's palette, every colour by name, and the placement helpers that every screen builder
// shares. Each colour takes an opacity (1 unless given).
#pragma once

#include "engine/math.h"
#include "engine/object.h"

namespace game {

namespace look {
// The table and the screens behind everything.
engine::Color Navy(float alpha = 1);
// The foot of the screens' gradient, the tab bar.
engine::Color NavyDeep(float alpha = 1);
// The head of the screens' gradient.
engine::Color NavyLift(float alpha = 1);
// Dark panels.
engine::Color Surface(float alpha = 1);
// Tracks and chips inside dark panels, the switch at rest.
engine::Color Track(float alpha = 1);
// The lip under a dark button.
engine::Color PanelLip(float alpha = 1);
// The notes under the leaderboard.
engine::Color InfoPanel(float alpha = 1);
// The home hero's gradient.
engine::Color HeroTop(float alpha = 1);
engine::Color HeroBottom(float alpha = 1);
// A secondary button.
engine::Color ButtonSecondary(float alpha = 1);
// The dim layer under modal screens.
engine::Color Dim(float alpha = 1);
// The accent.
engine::Color Teal(float alpha = 1);
// The lip under a teal button.
engine::Color TealDeep(float alpha = 1);
// The head of a teal button's gradient.
engine::Color TealLight(float alpha = 1);
// Teal tint on white: the icon tiles of the card rows.
engine::Color TealSoft(float alpha = 1);
// Teal tint on navy: the leaderboard's icon tiles.
engine::Color TealTile(float alpha = 1);
// The warm highlight: the result headline, the ribbon, the own row.
engine::Color Gold(float alpha = 1);
// The win headline's shade.
engine::Color GoldDeep(float alpha = 1);
// A won round and the winner's count.
engine::Color WinGreen(float alpha = 1);
// A lost round, badges, the last seconds of a round.
engine::Color LossRed(float alpha = 1);
// The loss headline's shade.
engine::Color LossShade(float alpha = 1);
// A drawn round.
engine::Color DrawAmber(float alpha = 1);
// The draw headline's shade.
engine::Color DrawShade(float alpha = 1);
// The name plates.
engine::Color Plate(float alpha = 1);
// A card's stat row at rest.
engine::Color StatRow(float alpha = 1);
// The gradient behind the car on a card face.
engine::Color PictureTop(float alpha = 1);
engine::Color PictureBottom(float alpha = 1);
// The same behind the small cards of the home hero.
engine::Color MiniPictureTop(float alpha = 1);
engine::Color MiniPictureBottom(float alpha = 1);
// Text on light surfaces.
engine::Color Ink(float alpha = 1);
// Secondary text on light surfaces.
engine::Color InkSecondary(float alpha = 1);
// Secondary text on navy.
engine::Color TextSecondary(float alpha = 1);
// Muted text and idle tabs on navy.
engine::Color TextMuted(float alpha = 1);
// The dots that stand for the opponent's hidden values.
engine::Color Dots(float alpha = 1);
// The small rule arrow of a stat row.
engine::Color RuleArrow(float alpha = 1);
// A side's name during its turn.
engine::Color TurnName(float alpha = 1);
// White and black at an opacity: highlights, fades and shadows.
engine::Color White(float alpha = 1);
engine::Color Shadow(float alpha);
// The hairline border of dark panels: white at 8 %.
engine::Color Hairline();
}  // namespace look

// Places an object by its top-left corner and size in its parent's rectangle (canvas units,
// y down as in the mockups); the pivot is the object's centre.
void PlaceTopLeft(engine::Object* o, float left, float top, float width, float height);
// Makes an object fill its parent.
void Stretch(engine::Object* o);

}  // namespace game
