// The palette's colours and the placement of objects by their top-left corner.
#include "game/shell/Palette.h"

namespace game {

namespace look {
// Supplies the shared colours as functions that build a fresh value on each call, and two helpers
// that write an object's whole rectangle: anchors, pivot, position and size. Neither helper checks
// its object for null.
engine::Color Navy() {
    return engine::Color::rgba8(0x0F, 0x1B, 0x2D);
}
engine::Color Surface() {
    return engine::Color::rgba8(0x18, 0x2A, 0x44);
}
engine::Color Teal() {
    return engine::Color::rgba8(0x19, 0xC3, 0xB1);
}
engine::Color Gold() {
    return engine::Color::rgba8(0xFF, 0xC0, 0x4C);
}
// Has the same channel values as Navy but is independent of it: changing one leaves the other as
// it was.
engine::Color Ink() {
    return engine::Color::rgba8(0x0F, 0x1B, 0x2D);
}
engine::Color Plate() {
    return engine::Color::rgba8(0xEE, 0xF3, 0xF8);
}
engine::Color WinGreen() {
    return engine::Color::rgba8(0x2E, 0xB8, 0x72);
}
engine::Color LossRed() {
    return engine::Color::rgba8(0xE5, 0x48, 0x4D);
}
engine::Color DrawAmber() {
    return engine::Color::rgba8(0xF2, 0xA9, 0x3B);
}
engine::Color TextSecondary() {
    return engine::Color::rgba8(0xA9, 0xB7, 0xCB);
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
