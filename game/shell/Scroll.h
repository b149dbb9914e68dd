// The game's own vertical scroller for long lists: drag and wheel move the content inside the
// viewport, clamped to its range, and a flick coasts with a per-frame deceleration.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/input.h"
#include "engine/multicast.h"
#include "engine/object.h"
#include "engine/ui.h"

namespace game {

// Sits on the viewport object (an image that takes pointer input, so presses between rows land
// on it). The content's local y is its position: 0 shows the top, larger values show rows
// further down. Pointer positions arrive in canvas units already, so no camera conversion is
// needed; a finger moving up gives a positive movement.
class Scroll : public engine::Behaviour {
  public:
    engine::ObjectRef viewport;
    engine::ObjectRef content;
    std::vector<engine::Vec2> dragCoordinates;
    std::vector<float> offsets;
    std::int32_t offsetsAveraged = 4;
    float offset = 0;
    float velocity = 0;
    bool changesMade = false;
    float decelration = 0.135f;
    // Canvas units per wheel step; negative so that turning the wheel away shows earlier rows.
    float scrollSensitivity = 0;
    engine::Multicast<> onValueChanged;

    float verticalNormalizedPosition() const;
    void setVerticalNormalizedPosition(float v);
    // The scroll range D = max(0, content height - viewport height).
    float Range() const;

    // The gesture, as the pointer events call it.
    void PointerDown(engine::Vec2 canvasPoint);
    void Drag(engine::Vec2 canvasPoint);
    void PointerUp(engine::Vec2 canvasPoint);
    void Wheel(float steps);
    // The per-frame step (after all other per-frame work).
    void Tick();

    bool handles_drag() const override { return true; }
    bool handles_scroll() const override { return true; }
    void on_begin_drag(const engine::PointerEvent& e) override { PointerDown(e.press_position); }
    void on_drag(const engine::PointerEvent& e) override { Drag(e.position); }
    void on_end_drag(const engine::PointerEvent& e) override { PointerUp(e.position); }
    // Every touch is a gesture: its down stops the coasting at once, and a touch that moved less
    // than the drag threshold moves the content by what it moved when it comes up.
    void on_touch_down(const engine::PointerEvent& e) override { PointerDown(e.position); }
    void on_touch_up(const engine::PointerEvent& e) override { PointerUp(e.position); }
    void on_scroll(const engine::PointerEvent& e) override { Wheel(e.wheel); }
    void on_late_update() override { Tick(); }

  private:
    void OffsetContent(float amount);
    void UpdateOffsetsDrag();
    void UpdateOffsetsScroll(float amount);
    void Trim();
    engine::Vec2 viewportOld{};
    engine::Vec2 contentOld{};
};

// Tells whether a row lies inside the visible band of a scroller and fades it accordingly.
class ScrollHider {
  public:
    static inline float contentTop = 0;
    static inline float contentBottom = 0;
    static void Setup(const Scroll& givenScroll);
    static bool HideObject(engine::Object* givenObject, engine::OpacityGroup* canvasGroup,
                           float givenPosition, float givenHeight);
};

}  // namespace game
