// The palette's colours and the placement of objects by their top-left corner.
#include "game/shell/Palette.h"

namespace game {

namespace look {

namespace {

engine::Color Rgb(int r, int g, int b, float alpha) {
    engine::Color c = engine::Color::rgba8(r, g, b);
    c.a = alpha;
    return c;
}

}  // namespace

engine::Color Navy(float alpha) {
    return Rgb(0x0F, 0x1B, 0x2D, alpha);
}
engine::Color NavyDeep(float alpha) {
    return Rgb(0x0A, 0x13, 0x22, alpha);
}
engine::Color NavyLift(float alpha) {
    return Rgb(0x16, 0x30, 0x4F, alpha);
}
engine::Color Surface(float alpha) {
    return Rgb(0x18, 0x2A, 0x44, alpha);
}
engine::Color Track(float alpha) {
    return Rgb(0x21, 0x38, 0x59, alpha);
}
engine::Color PanelLip(float alpha) {
    return Rgb(0x0B, 0x16, 0x26, alpha);
}
engine::Color InfoPanel(float alpha) {
    return Rgb(0x13, 0x22, 0x38, alpha);
}
engine::Color HeroTop(float alpha) {
    return Rgb(0x1E, 0x3C, 0x60, alpha);
}
engine::Color HeroBottom(float alpha) {
    return Rgb(0x13, 0x25, 0x40, alpha);
}
engine::Color ButtonSecondary(float alpha) {
    return Rgb(0x1B, 0x2B, 0x47, alpha);
}
engine::Color Dim(float alpha) {
    return Rgb(0x06, 0x0D, 0x18, alpha);
}
engine::Color Teal(float alpha) {
    return Rgb(0x19, 0xC3, 0xB1, alpha);
}
engine::Color TealDeep(float alpha) {
    return Rgb(0x0E, 0x8F, 0x83, alpha);
}
engine::Color TealLight(float alpha) {
    return Rgb(0x2D, 0xD4, 0xC0, alpha);
}
engine::Color TealSoft(float alpha) {
    return Rgb(0xDD, 0xF5, 0xF2, alpha);
}
engine::Color TealTile(float alpha) {
    return Rgb(0x16, 0x3A, 0x4A, alpha);
}
engine::Color Gold(float alpha) {
    return Rgb(0xFF, 0xC0, 0x4C, alpha);
}
engine::Color GoldDeep(float alpha) {
    return Rgb(0xC9, 0x8A, 0x1B, alpha);
}
engine::Color WinGreen(float alpha) {
    return Rgb(0x2E, 0xB8, 0x72, alpha);
}
engine::Color LossRed(float alpha) {
    return Rgb(0xE5, 0x48, 0x4D, alpha);
}
engine::Color LossShade(float alpha) {
    return Rgb(0x8E, 0x2A, 0x2E, alpha);
}
engine::Color DrawAmber(float alpha) {
    return Rgb(0xF2, 0xA9, 0x3B, alpha);
}
engine::Color DrawShade(float alpha) {
    return Rgb(0xA8, 0x6F, 0x1A, alpha);
}
engine::Color Plate(float alpha) {
    return Rgb(0xEE, 0xF3, 0xF8, alpha);
}
engine::Color StatRow(float alpha) {
    return Rgb(0xF1, 0xF5, 0xF9, alpha);
}
engine::Color PictureTop(float alpha) {
    return Rgb(0xE9, 0xF0, 0xF8, alpha);
}
engine::Color PictureBottom(float alpha) {
    return Rgb(0xD2, 0xDE, 0xEC, alpha);
}
engine::Color MiniPictureTop(float alpha) {
    return Rgb(0xE8, 0xEF, 0xF7, alpha);
}
engine::Color MiniPictureBottom(float alpha) {
    return Rgb(0xD3, 0xDF, 0xEC, alpha);
}
engine::Color Ink(float alpha) {
    return Rgb(0x0F, 0x1B, 0x2D, alpha);
}
engine::Color InkSecondary(float alpha) {
    return Rgb(0x4A, 0x5B, 0x73, alpha);
}
engine::Color TextSecondary(float alpha) {
    return Rgb(0xA9, 0xB7, 0xCB, alpha);
}
engine::Color TextMuted(float alpha) {
    return Rgb(0x6F, 0x81, 0x9B, alpha);
}
engine::Color Dots(float alpha) {
    return Rgb(0xB4, 0xC0, 0xCF, alpha);
}
engine::Color RuleArrow(float alpha) {
    return Rgb(0x7A, 0x8A, 0xA0, alpha);
}
engine::Color TurnName(float alpha) {
    return Rgb(0xEE, 0x5B, 0x2B, alpha);
}
engine::Color White(float alpha) {
    return Rgb(0xFF, 0xFF, 0xFF, alpha);
}
engine::Color Shadow(float alpha) {
    return Rgb(0, 0, 0, alpha);
}
engine::Color Hairline() {
    return engine::Color::rgba8(255, 255, 255, 20);
}
}  // namespace look

void PlaceTopLeft(engine::Object* o, float left, float top, float width, float height) {
    engine::RectTransform& r = o->rect();
    r.anchor_min = r.anchor_max = {0, 1};
    r.pivot = {0.5f, 0.5f};
    // The position is that of the centre, with y negated because the anchor is the parent's top
    // and y grows upwards. Left 10, top 20, width 100 and height 40 give (60, -40).
    r.anchored_position = {left + width * 0.5f, -(top + height * 0.5f)};
    r.size_delta = {width, height};
}

void Stretch(engine::Object* o) {
    engine::RectTransform& r = o->rect();
    r.anchor_min = {0, 0};
    r.anchor_max = {1, 1};
    r.pivot = {0.5f, 0.5f};
    r.anchored_position = {0, 0};
    // With the anchors on opposite corners the size is relative to the parent, so zero means
    // exactly as large.
    r.size_delta = {0, 0};
}

}  // namespace game
