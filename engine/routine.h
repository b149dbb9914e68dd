// Routines: C++20 coroutines owned by a behaviour that wait game time, one frame or a condition,
// and the delayed call built on the same scheduler.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "engine/coroutine.h"
#include "engine/slot.h"

namespace engine {

class Engine;
class Scheduler;

// The return type of a routine: `Routine blink() { co_await WaitSeconds(0.5); }`. A Routine does
// nothing until it is handed to Behaviour::start_routine, which runs it at once up to its first
// co_await (so code before the first wait runs inside the start call).
class Routine {
  public:
    struct promise_type {
        Routine get_return_object() {
            return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() noexcept {}
        void unhandled_exception() noexcept;

        Scheduler* scheduler = nullptr;
        std::uint32_t slot = 0;
        double overshoot = 0;
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : h_(h) {}
    Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            reset();
            h_ = std::exchange(o.h_, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() { reset(); }

    Handle release() { return std::exchange(h_, {}); }
    explicit operator bool() const { return static_cast<bool>(h_); }

    // `co_await other();` inside a routine runs `other` as a child with the same owner: at once
    // up to its first wait, and the awaiting routine goes on when the child has ended (in the
    // same frame). Stopping either one stops both.
    bool await_ready() const noexcept { return !h_; }
    bool await_suspend(Handle parent);
    void await_resume() const noexcept {}

  private:
    void reset() {
        if (h_)
            h_.destroy();
        h_ = {};
    }
    Handle h_;
};

// Waits this many seconds of game time. The wait counts from the moment the routine's previous
// timed wait ended (not from the frame that resumed it), so chains of waits keep time; co_await
// gives back the overshoot in seconds. A wait of 0 or less resumes on a later frame.
struct WaitSeconds {
    double seconds;
    explicit WaitSeconds(double s) : seconds(s) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h);
    double await_resume() const noexcept { return promise ? promise->overshoot : 0; }
    Routine::promise_type* promise = nullptr;
};

// Waits exactly one frame.
struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h);
    void await_resume() const noexcept {}
};

// Waits until the condition holds; it is checked once a frame, from the next frame on.
// A condition that captures anything with a destructor (a shared_ptr, a string) goes in a named
// awaiter, `WaitUntil ready([p] { ... }); co_await ready;`, never in the co_await's operand:
// GCC 12 destroys the temporaries of a co_await operand twice.
struct WaitUntil {
    std::function<bool()> condition;
    explicit WaitUntil(std::function<bool()> c) : condition(std::move(c)) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h);
    void await_resume() const noexcept {}
};

// A weak handle to a running routine or pending delayed call; reads as not running once it ends.
struct RoutineRef {
    SlotId id;
    explicit operator bool() const { return id.valid(); }
    friend bool operator==(const RoutineRef&, const RoutineRef&) = default;
};

// Runs every routine and delayed call of one engine. Owners are behaviours, named by their slot;
// a routine without an owner lives until it ends or is stopped.
class Scheduler {
  public:
    explicit Scheduler(Engine& engine) : engine_(engine) {}
    ~Scheduler();
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

    RoutineRef start(Routine r, SlotId owner);
    RoutineRef call_after(double seconds, std::function<void()> action, SlotId owner);
    bool running(RoutineRef r) const;
    void stop(RoutineRef r);
    void stop_all();

    // Step 4 of the frame: resumes every routine whose wait has ended, in the order of their
    // deadlines, then the routines that waited one frame, then those waiting on a condition.
    void run_due(double now, std::uint64_t frame);

    std::size_t count() const { return live_; }

    // Called by the awaitables from inside await_suspend.
    void suspend_timed(std::uint32_t slot, double seconds);
    void suspend_frame(std::uint32_t slot);
    void suspend_until(std::uint32_t slot, std::function<bool()> condition);
    // Runs child under parent; false if the child already ended (the parent goes on at once).
    bool start_child(Routine::Handle child, std::uint32_t parent);

  private:
    enum class State : std::uint8_t { Free, Running, Timed, Frame, Until, Child };
    struct Slot {
        Routine::Handle handle;
        std::function<void()> action;
        std::function<bool()> condition;
        SlotId owner;
        std::uint32_t generation = 1;
        State state = State::Free;
        bool stop_requested = false;
        std::uint64_t suspended_frame = 0;
        double logical_time = 0;
        std::uint32_t parent = SlotId::kNone;  // the routine awaiting this one
        std::uint32_t parent_generation = 0;
        std::uint32_t child = SlotId::kNone;  // the routine this one awaits
        std::uint32_t child_generation = 0;
    };
    struct TimedEntry {
        double deadline;
        std::uint64_t seq;
        std::uint32_t slot;
        std::uint32_t generation;
    };
    struct Later {
        bool operator()(const TimedEntry& a, const TimedEntry& b) const {
            return a.deadline != b.deadline ? a.deadline > b.deadline : a.seq > b.seq;
        }
    };

    std::uint32_t allocate(SlotId owner);
    void resume(std::uint32_t slot);
    void after_resume(std::uint32_t slot);
    // Frees the slot and destroys the routine. completed: it ran to its end, so a parent awaiting
    // it goes on; otherwise the parent is stopped too.
    void release(std::uint32_t slot, bool completed = false);
    void end_relative(std::uint32_t slot, std::uint32_t generation);
    bool current(std::uint32_t slot, std::uint32_t generation) const {
        return slot < slots_.size() && slots_[slot].generation == generation;
    }

    Engine& engine_;
    std::vector<Slot> slots_;
    std::vector<std::uint32_t> free_;
    std::vector<TimedEntry> timed_;  // a heap ordered by Later
    std::vector<TimedEntry> due_;
    std::vector<TimedEntry> not_yet_;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> frame_waiters_;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> frame_scratch_;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> until_waiters_;
    std::uint64_t seq_ = 0;
    std::size_t live_ = 0;
};

}  // namespace engine
