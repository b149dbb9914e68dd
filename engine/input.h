// Pointer input: events queued by the platform (or the driver) and delivered at step 1.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/math.h"
#include "engine/object.h"

namespace engine {

class Engine;

// What a pointer hook receives. Positions are canvas points (y down, canvas units).
struct PointerEvent {
    Vec2 position;
    Vec2 press_position;
    Vec2 delta;                // since the previous event of this gesture
    float wheel = 0;           // wheel steps, positive away from the user
    Object* target = nullptr;  // the element that was hit
};

// Collects raw pointer events and delivers them at step 1 of the next frame: down goes to the
// topmost element under the pointer that takes input; a move beyond the drag threshold starts a
// drag on the nearest element (that one or an ancestor) that handles drags, which cancels the
// pending press; up clicks the pressed element if no drag began and the pointer is still on it.
// A wheel goes to the nearest element under the pointer that handles scrolling.
class Input {
  public:
    explicit Input(Engine& engine) : engine_(engine) {}

    void pointer_down(Vec2 canvas_point);
    void pointer_move(Vec2 canvas_point);
    void pointer_up(Vec2 canvas_point);
    void wheel(Vec2 canvas_point, float steps);
    // The same, aimed at a given element instead of what lies under the point (the driver acts
    // on the element a path names even when something else covers it).
    void pointer_down_on(Object* target, Vec2 canvas_point);
    void wheel_on(Object* target, Vec2 canvas_point, float steps);

    // Step 1 of the frame.
    void deliver();

    // The topmost object under the point that takes pointer input, or nullptr.
    Object* hit_test(Vec2 canvas_point) const;

    float drag_threshold = 10;  // canvas units a press may move and still be a press

  private:
    enum class Kind : std::uint8_t { Down, Move, Up, Wheel };
    struct Event {
        Kind kind;
        Vec2 point;
        float wheel;
        ObjectRef target;  // none: hit-test the point
        bool forced = false;
    };
    void handle(const Event& e);

    Engine& engine_;
    std::vector<Event> queue_;
    std::vector<Event> work_;
    bool down_ = false;
    bool dragging_ = false;
    bool forced_ = false;
    Vec2 press_pos_{};
    Vec2 last_pos_{};
    ObjectRef hit_;
    Ref<Behaviour> press_target_;
    Ref<Behaviour> drag_target_;
    // The drag handler under the touch that went down, told of its down and of an up that ended
    // no drag.
    Ref<Behaviour> touch_target_;
};

}  // namespace engine
