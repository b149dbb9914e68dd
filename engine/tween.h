// Tweens: one property of one object driven to a target over a duration, sequences and loops.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math.h"
#include "engine/slot.h"

namespace engine {

class Engine;
class Object;

// Easing curves. The default of every new tween is Ease::OutQuad (set_default_ease changes it).
enum class Ease : std::uint8_t {
    Linear,
    InQuad,
    OutQuad,
    InOutQuad,
    InCubic,
    OutCubic,
    InOutCubic,
    InSine,
    OutSine,
    InOutSine,
    OutBack,
};
float apply_ease(Ease e, float t);

// The properties a tween can drive. Colour drives the object's image or text; opacity drives its
// opacity group, or else the alpha of its image or text.
enum class TweenProperty : std::uint8_t {
    AnchoredPosition,
    AnchoredX,
    AnchoredY,
    LocalPosition,
    Scale,
    Color,
    Opacity,
};

enum class LoopType : std::uint8_t { Restart, Yoyo };

// A handle to a tween, with chainable settings. A tween starts at the next tween step (step 4 of
// the frame), takes its start value from the property then, and the first step spends no time,
// so a tween of duration 0 sets its value on that step. Every tween runs on its own: a later
// tween on the same property does not cancel an earlier one, both are applied in creation order.
// When the tween ends its completion runs once, after the final value is set. A tween whose
// target is destroyed dies with it and calls nothing.
//
// A sequence is a tween made of steps: append() puts a tween after everything so far, join()
// runs it beside the previous append, append_interval() waits, append_callback() calls.
class Tween {
  public:
    Tween() = default;
    explicit Tween(SlotId id) : id_(id) {}

    Tween& ease(Ease e);
    Tween& on_complete(std::function<void()> fn);
    Tween& id(std::string identifier);
    // count < 0 repeats without end; Yoyo plays every second repeat backwards.
    Tween& loops(int count, LoopType type = LoopType::Restart);
    Tween& delay(float seconds);

    Tween& append(Tween t);
    Tween& join(Tween t);
    Tween& append_interval(float seconds);
    Tween& append_callback(std::function<void()> fn);

    // Ends the tween; with complete, first jumps to its end state and runs its completion.
    void kill(bool complete = false);
    bool active() const;
    SlotId handle() const { return id_; }

  private:
    SlotId id_;
};

namespace tween {
Tween anchored_position(Object* o, Vec2 to, float duration);
Tween anchored_x(Object* o, float to, float duration);
Tween anchored_y(Object* o, float to, float duration);
Tween local_position(Object* o, Vec2 to, float duration);
Tween scale(Object* o, float to, float duration);
Tween color(Object* o, Color to, float duration);
Tween opacity(Object* o, float to, float duration);
Tween sequence();
// Kills every tween with this identifier; gives back how many.
int kill(std::string_view identifier, bool complete = false);
// Kills every tween that drives this object.
int kill_target(Object* o, bool complete = false);
int running_count();
void set_default_ease(Ease e);
}  // namespace tween

// The tween runner of one engine (Engine::tweens()).
class Tweens {
  public:
    explicit Tweens(Engine& engine) : engine_(engine) {}

    // Step 4, after the routines: advances every running tween by dt in creation order.
    void step(double dt);
    void clear();
    int kill(std::string_view identifier, bool complete);
    int kill_target(SlotId object, bool complete);
    int running() const;

    // The internals below are used by Tween and the tween:: functions only.
    struct Tweener {
        enum class Kind : std::uint8_t { Property, Interval, Callback } kind = Kind::Property;
        TweenProperty property = TweenProperty::Scale;
        SlotId target;
        float from[4] = {};
        float to[4] = {};
        float start = 0;
        float duration = 0;
        Ease ease = Ease::OutQuad;
        bool captured = false;
        bool ease_set = false;
        std::function<void()> callback;
    };
    struct Data {
        std::uint32_t generation = 1;
        bool used = false;
        bool started = false;
        bool finished = false;
        bool nested = false;  // appended into a sequence: it no longer runs by itself
        bool has_callbacks = false;
        std::vector<Tweener> tweeners;
        float total = 0;
        float last_start = 0;
        float delay = 0;
        double time = 0;  // time within the current loop
        int loops = 1;
        int loop_index = 0;
        LoopType loop_type = LoopType::Restart;
        std::string identifier;
        std::function<void()> on_complete;
        std::uint64_t order = 0;
    };

    Data* data(SlotId id);
    SlotId create();
    SlotId add_property(Object* o, TweenProperty p, const float* to, float duration);
    // Applies the state at time t of the current loop; false if a target is gone.
    bool evaluate(Data& d, double t, bool backwards);
    bool fire_callbacks(SlotId id, double from, double to);
    void finish(SlotId id, bool run_completion);
    void complete_now(SlotId id);
    void free(SlotId id);
    void absorb(SlotId into, SlotId from, bool join);

    Ease default_ease_ = Ease::OutQuad;

  private:
    Engine& engine_;
    // Boxed, so a Data stays put while callbacks add tweens and the pool grows.
    std::vector<std::unique_ptr<Data>> pool_;
    std::vector<std::uint32_t> free_;
    std::vector<SlotId> running_;  // creation order
    std::size_t ended_ = 0;        // tweens that ended since the last compaction
    std::uint64_t order_ = 0;
};

}  // namespace engine
