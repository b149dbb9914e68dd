// The scroller's gesture, its per-frame coasting and clamping, and the visible-band helper.
#include "game/shell/Scroll.h"

#include <algorithm>
#include <cmath>

namespace game {

// Moves content inside a viewport by drag, wheel and coasting. Each drag point becomes a movement
// sample that is applied at once through OffsetContent, which clamps to this range; PointerUp
// averages the latest samples into a velocity that Tick spends frame by frame. ScrollHider turns
// the resulting position into a visible band for rows, held in static fields, so Setup must run
// for a scroller before HideObject is asked about its rows.
float Scroll::Range() const {
    engine::Object* v = viewport.get();
    engine::Object* c = content.get();
    if (!v || !c)
        return 0;
    return std::max(0.0f, c->size().y - v->size().y);
}

void Scroll::OffsetContent(float amount) {
    if (engine::Object* c = content.get()) {
        engine::Vec2 p = c->anchored_position();
        float y = std::clamp(p.y + amount, 0.0f, Range());
        if (y != p.y)
            c->set_anchored_position({p.x, y});
    }
    // Fires even if clamping left the content where it was, so listeners also hear of a mere size
    // change passed on by Tick.
    onValueChanged.invoke();
}

void Scroll::Trim() {
    while (static_cast<std::int32_t>(offsets.size()) > offsetsAveraged)
        offsets.erase(offsets.begin());
}

void Scroll::UpdateOffsetsDrag() {
    if (dragCoordinates.size() < 2) {
        // One point gives no movement, yet a sample is still needed because the callers read
        // offsets.back() straight afterwards.
        offsets.push_back(0);
    } else {
        // Canvas points grow downwards; a finger moving up must give a positive amount.
        const engine::Vec2& last = dragCoordinates.back();
        const engine::Vec2& prev = dragCoordinates[dragCoordinates.size() - 2];
        // A finger going from y 300 to 280 gives -(280 - 300) = 20, which shows rows further down.
        offsets.push_back(-(last.y - prev.y));
    }
    Trim();
}

void Scroll::UpdateOffsetsScroll(float amount) {
    offsets.push_back(amount);
    Trim();
}

void Scroll::PointerDown(engine::Vec2 p) {
    // Stops any coasting and drops old samples, so the next velocity comes from this gesture
    // alone.
    velocity = 0;
    dragCoordinates.clear();
    offsets.clear();
    dragCoordinates.push_back(p);
}

void Scroll::Drag(engine::Vec2 p) {
    dragCoordinates.push_back(p);
    UpdateOffsetsDrag();
    OffsetContent(offsets.back());
}

void Scroll::PointerUp(engine::Vec2 p) {
    dragCoordinates.push_back(p);
    UpdateOffsetsDrag();
    OffsetContent(offsets.back());
    float sum = 0;
    for (float o : offsets)
        sum += o;
    // Divides by the full window, not by the samples present, so a very short gesture coasts less:
    // 20 and 0 with a window of 4 give 5.
    velocity = offsetsAveraged != 0 ? sum / static_cast<float>(offsetsAveraged) : 0;
    dragCoordinates.clear();
    offsets.clear();
}

void Scroll::Wheel(float steps) {
    UpdateOffsetsScroll(steps * scrollSensitivity);
    OffsetContent(offsets.back());
}

void Scroll::Tick() {
    // A new size sets changesMade even with no movement, so the content is clamped again to its
    // new range.
    if (engine::Object* v = viewport.get(); v && v->size() != viewportOld) {
        viewportOld = v->size();
        changesMade = true;
    }
    if (engine::Object* c = content.get(); c && c->size() != contentOld) {
        contentOld = c->size();
        changesMade = true;
    }
    if (velocity != 0) {
        changesMade = true;
        float sign = velocity > 0 ? 1.0f : -1.0f;
        // Rounding down lets the velocity reach exactly zero instead of shrinking forever. At the
        // default rate 12 goes 10, 8, 6, 5, 4, 3, 2, 1, 0.
        velocity = sign * std::floor(std::abs(velocity) * (1 - decelration));
        offset = velocity;
    }
    if (changesMade) {
        OffsetContent(offset);
        changesMade = false;
        offset = 0;
    }
}

float Scroll::verticalNormalizedPosition() const {
    float d = Range();
    if (d == 0)
        return 0;
    engine::Object* c = content.get();
    // 1 is the top and 0 the bottom: with a range of 400, a content y of 100 gives 0.75. The early
    // return above avoids dividing by a zero range.
    return 1 - (c ? c->anchored_position().y : 0) / d;
}

void Scroll::setVerticalNormalizedPosition(float v) {
    float before = verticalNormalizedPosition();
    v = std::clamp(v, 0.0f, 1.0f);
    if (engine::Object* c = content.get()) {
        engine::Vec2 p = c->anchored_position();
        c->set_anchored_position({p.x, std::max(0.0f, (1 - v) * Range())});
    }
    if (verticalNormalizedPosition() != before)
        onValueChanged.invoke();
}

void ScrollHider::Setup(const Scroll& s) {
    engine::Object* v = s.viewport.get();
    engine::Object* c = s.content.get();
    float vh = v ? v->size().y : 0, ch = c ? c->size().y : 0;
    // Undoes the normalisation to get the band in content units. Content 1000 high in a viewport
    // of 600 at 0.75 gives a band from 100 to 700.
    contentTop = (1 - s.verticalNormalizedPosition()) * (ch - vh);
    contentBottom = contentTop + vh;
}

bool ScrollHider::HideObject(engine::Object*, engine::OpacityGroup* canvasGroup,
                             float givenPosition, float givenHeight) {
    // Rows placed downwards have negative positions; dropping the sign makes them comparable with
    // the band. A row counts as visible when its top or bottom edge lies strictly inside.
    float p = std::abs(givenPosition), h = givenHeight;
    bool visible =
        (contentTop < p + h && p + h < contentBottom) || (contentTop < p && p < contentBottom);
    float want = visible ? 1.0f : 0.0f;
    if (canvasGroup && canvasGroup->alpha != want)
        canvasGroup->alpha = want;
    return visible;
}

}  // namespace game
