// The scheduler of routines and delayed calls.
#include "engine/routine.h"

#include <algorithm>
#include <exception>

#include "engine/engine.h"
#include "engine/log.h"

namespace engine {
namespace {
// Frame times are sums of float steps; a deadline this close counts as reached, so that a wait of
// one second ends on frame 60 of 1/60 s frames and not on frame 61.
constexpr double kEpsilon = 1e-7;
}  // namespace

// Logs the exception and lets the coroutine go on to its final suspension, so after_resume sees it
// as done and an awaiting parent continues as after a normal end, unless a stop was requested.
void Routine::promise_type::unhandled_exception() noexcept {
    try {
        std::rethrow_exception(std::current_exception());
    } catch (const std::exception& e) {
        log_error(std::string("routine ended by an exception: ") + e.what());
    } catch (...) {
        log_error("routine ended by an unknown exception");
    }
}

// Takes the handle out of the Routine, so that its destructor doesn't destroy a frame the
// scheduler now owns. Returning false makes the parent go on without suspending.
bool Routine::await_suspend(Handle parent) {
    Handle child = release();
    return parent.promise().scheduler->start_child(child, parent.promise().slot);
}

void WaitSeconds::await_suspend(Routine::Handle h) {
    // Remembered because await_resume reads the overshoot that run_due writes into the promise.
    promise = &h.promise();
    promise->scheduler->suspend_timed(promise->slot, seconds);
}

void NextFrame::await_suspend(Routine::Handle h) {
    h.promise().scheduler->suspend_frame(h.promise().slot);
}

void WaitUntil::await_suspend(Routine::Handle h) {
    h.promise().scheduler->suspend_until(h.promise().slot, std::move(condition));
}

Scheduler::~Scheduler() {
    stop_all();
}

// Reuses the most recently freed slot or adds one. Logical time starts at the current game time,
// so a first wait counts from now. Adding may move slots_, so callers take slot references only
// afterwards.
std::uint32_t Scheduler::allocate(SlotId owner) {
    std::uint32_t index;
    if (!free_.empty()) {
        index = free_.back();
        free_.pop_back();
    } else {
        index = static_cast<std::uint32_t>(slots_.size());
        slots_.push_back({});
    }
    Slot& s = slots_[index];
    s.owner = owner;
    s.state = State::Running;
    s.stop_requested = false;
    s.logical_time = engine_.time();
    s.suspended_frame = engine_.frame_count();
    ++live_;
    if (Behaviour* b = engine_.get_behaviour(owner))
        b->routines_.push_back({SlotId{index, s.generation}});
    return index;
}

RoutineRef Scheduler::start(Routine r, SlotId owner) {
    Routine::Handle h = r.release();
    if (!h)
        return {};
    std::uint32_t index = allocate(owner);
    // Made before resume, since the routine may end during that call; the old generation then
    // reads as not running.
    RoutineRef ref{SlotId{index, slots_[index].generation}};
    slots_[index].handle = h;
    h.promise().scheduler = this;
    h.promise().slot = index;
    resume(index);
    return ref;
}

RoutineRef Scheduler::call_after(double seconds, std::function<void()> action, SlotId owner) {
    std::uint32_t index = allocate(owner);
    Slot& s = slots_[index];
    s.action = std::move(action);
    RoutineRef ref{SlotId{index, s.generation}};
    suspend_timed(index, seconds);
    return ref;
}

bool Scheduler::running(RoutineRef r) const {
    return r.id.valid() && current(r.id.index, r.id.generation) &&
           slots_[r.id.index].state != State::Free && !slots_[r.id.index].stop_requested;
}

void Scheduler::stop(RoutineRef r) {
    if (!running(r))
        return;
    Slot& s = slots_[r.id.index];
    if (s.state == State::Running) {
        // It is on the stack right now: it ends when it next suspends or returns.
        s.stop_requested = true;
        return;
    }
    release(r.id.index);
}

void Scheduler::stop_all() {
    for (std::uint32_t i = 0; i < slots_.size(); ++i) {
        if (slots_[i].state == State::Free)
            continue;
        if (slots_[i].state == State::Running)
            slots_[i].stop_requested = true;
        else
            release(i);
    }
}

// Empties the slot first and keeps what is needed later in locals, since destroying the frame can
// start routines that reuse this slot or move slots_.
void Scheduler::release(std::uint32_t index, bool completed) {
    Slot& s = slots_[index];
    SlotId id{index, s.generation};
    SlotId owner = s.owner;
    Routine::Handle h = std::exchange(s.handle, {});
    std::function<void()> action = std::move(s.action);
    s.action = nullptr;
    s.condition = nullptr;
    s.state = State::Free;
    s.owner = {};
    double logical_time = s.logical_time;
    std::uint32_t parent = std::exchange(s.parent, SlotId::kNone);
    std::uint32_t parent_gen = s.parent_generation;
    std::uint32_t child = std::exchange(s.child, SlotId::kNone);
    std::uint32_t child_gen = s.child_generation;
    // Makes each RoutineRef and queue entry for the old use stale, so the queues needn't be
    // searched here.
    ++s.generation;
    free_.push_back(index);
    --live_;
    if (Behaviour* b = engine_.get_behaviour(owner)) {
        auto& list = b->routines_;
        auto it = std::find(list.begin(), list.end(), RoutineRef{id});
        if (it != list.end()) {
            *it = list.back();
            list.pop_back();
        }
    }
    // Destroying the frame runs the destructors of the routine's locals, which may call back into
    // the scheduler; the slot is already free by then.
    if (h)
        h.destroy();

    // A child dies with its parent.
    if (child != SlotId::kNone)
        end_relative(child, child_gen);
    // When the parent's own release ended this child, the parent's generation has already moved
    // on, which stops the recursion here.
    if (parent == SlotId::kNone || !current(parent, parent_gen))
        return;
    Slot& p = slots_[parent];
    if (p.child != index)
        return;
    p.child = SlotId::kNone;
    if (!completed) {
        end_relative(parent, parent_gen);
    } else if (p.state == State::Child) {
        // The parent takes over the child's clock, so its next wait adds up with the child's
        // waits.
        p.logical_time = logical_time;
        resume(parent);
    }
}

// Stops a related routine: at once if it is suspended, at its next suspension if it runs.
void Scheduler::end_relative(std::uint32_t slot, std::uint32_t generation) {
    if (!current(slot, generation) || slots_[slot].state == State::Free)
        return;
    if (slots_[slot].state == State::Running)
        slots_[slot].stop_requested = true;
    else
        release(slot);
}

bool Scheduler::start_child(Routine::Handle child, std::uint32_t parent) {
    SlotId owner = slots_[parent].owner;
    std::uint32_t c = allocate(owner);
    std::uint32_t cgen = slots_[c].generation;
    slots_[c].handle = child;
    slots_[c].parent = parent;
    slots_[c].parent_generation = slots_[parent].generation;
    // The child continues the parent's clock: from logical time 2.0, its wait of 0.5 s is due at
    // 2.5 even if the frame came at 2.01.
    slots_[c].logical_time = slots_[parent].logical_time;
    slots_[parent].child = c;
    slots_[parent].child_generation = cgen;
    child.promise().scheduler = this;
    child.promise().slot = c;
    // The parent stays Running while the child runs now, so a stop meanwhile only marks it.
    resume(c);
    // A changed generation means the child ended before it ever suspended. release doesn't resume
    // a parent that is still Running, so false lets it go on here.
    if (!current(c, cgen))
        return false;
    slots_[parent].state = State::Child;
    return true;
}

void Scheduler::suspend_timed(std::uint32_t slot, double seconds) {
    Slot& s = slots_[slot];
    s.state = State::Timed;
    s.suspended_frame = engine_.frame_count();
    // Counted from logical time, not from the frame's time; a negative length or NaN counts as 0.
    double deadline = s.logical_time + (seconds > 0 ? seconds : 0);
    timed_.push_back({deadline, ++seq_, slot, s.generation});
    std::push_heap(timed_.begin(), timed_.end(), Later{});
}

void Scheduler::suspend_frame(std::uint32_t slot) {
    Slot& s = slots_[slot];
    s.state = State::Frame;
    s.suspended_frame = engine_.frame_count();
    frame_waiters_.emplace_back(slot, s.generation);
}

void Scheduler::suspend_until(std::uint32_t slot, std::function<bool()> condition) {
    Slot& s = slots_[slot];
    s.state = State::Until;
    s.suspended_frame = engine_.frame_count();
    s.condition = std::move(condition);
    until_waiters_.emplace_back(slot, s.generation);
}

void Scheduler::resume(std::uint32_t index) {
    Slot& s = slots_[index];
    s.state = State::Running;
    if (s.handle) {
        // The resumed code can add slots and move slots_, so s must not be used after this;
        // after_resume looks the slot up again.
        s.handle.resume();
        after_resume(index);
        return;
    }
    // A delayed call: its action runs once and the slot is done.
    std::function<void()> action = std::move(s.action);
    s.action = nullptr;
    if (action)
        action();
    if (slots_[index].state == State::Running)
        release(index);
}

// Ends a routine that finished or was asked to stop while it ran. A stop during its last stretch
// makes the release count as not completed, so the parent stops too.
void Scheduler::after_resume(std::uint32_t index) {
    Slot& s = slots_[index];
    if (s.handle.done())
        release(index, !s.stop_requested);
    else if (s.stop_requested)
        release(index);
}

// Gathers the due timed entries before resuming any of them, so a routine that waits again at once
// can't run twice in the same timed pass.
void Scheduler::run_due(double now, std::uint64_t frame) {
    // Timed waits, in the order of their deadlines (ties: the order they began). Entries that
    // began during this very frame wait for the next one, whatever their deadline.
    due_.clear();
    not_yet_.clear();
    while (!timed_.empty() && timed_.front().deadline <= now + kEpsilon) {
        std::pop_heap(timed_.begin(), timed_.end(), Later{});
        TimedEntry e = timed_.back();
        timed_.pop_back();
        if (!current(e.slot, e.generation) || slots_[e.slot].state != State::Timed)
            continue;
        if (slots_[e.slot].suspended_frame >= frame)
            not_yet_.push_back(e);
        else
            due_.push_back(e);
    }
    // Put back only after the loop above, which would otherwise pop the same entries without end.
    for (const TimedEntry& e : not_yet_) {
        timed_.push_back(e);
        std::push_heap(timed_.begin(), timed_.end(), Later{});
    }
    for (const TimedEntry& e : due_) {
        // Checked again, because a routine resumed earlier in this loop may have stopped this one.
        if (!current(e.slot, e.generation) || slots_[e.slot].state != State::Timed)
            continue;
        Slot& s = slots_[e.slot];
        // With a deadline of 1.5 reached at 1.51, logical time becomes 1.5 and overshoot 0.01, so
        // another wait of 0.5 s is due at 2.0 and not 2.01.
        s.logical_time = e.deadline;
        if (s.handle)
            s.handle.promise().overshoot = now - e.deadline;
        resume(e.slot);
    }

    // One-frame waits that began before this frame.
    frame_scratch_.clear();
    // The swap leaves frame_waiters_ empty for routines that wait again while this list is walked.
    frame_scratch_.swap(frame_waiters_);
    for (auto [slot, gen] : frame_scratch_) {
        if (!current(slot, gen) || slots_[slot].state != State::Frame)
            continue;
        if (slots_[slot].suspended_frame >= frame) {
            frame_waiters_.emplace_back(slot, gen);
            continue;
        }
        // Unlike a timed wait, this sets the clock to the frame's time, so a following wait counts
        // from now.
        slots_[slot].logical_time = now;
        resume(slot);
    }

    // Conditions, checked once a frame; the list is compacted as waits end.
    std::size_t n = until_waiters_.size();
    for (std::size_t i = 0; i < n; ++i) {
        auto [slot, gen] = until_waiters_[i];
        if (!current(slot, gen) || slots_[slot].state != State::Until)
            continue;
        if (slots_[slot].suspended_frame >= frame)
            continue;
        bool ready = false;
        {
            std::function<bool()>& cond = slots_[slot].condition;
            ready = !cond || cond();
        }
        if (!current(slot, gen) || slots_[slot].state != State::Until)
            continue;
        if (ready) {
            slots_[slot].condition = nullptr;
            slots_[slot].logical_time = now;
            resume(slot);
        }
    }
    // Ended and stopped waits go only after the loop, so its indices stay valid.
    std::erase_if(until_waiters_, [this](const std::pair<std::uint32_t, std::uint32_t>& w) {
        return !current(w.first, w.second) || slots_[w.first].state != State::Until;
    });
}

}  // namespace engine
