// Routines and delayed calls: order, waits of zero, cancellation by destroy, deactivation, stop.
#include <string>
#include <vector>

#include "engine/tween.h"
#include "fixture.h"

using namespace engine;
using enginetest::EngineTest;
using enginetest::kFrame;

namespace {

// Steps an engine frame by frame and checks when routines and delayed calls run, and what cancels
// them. The behaviours append to a log or note the frame count, and the tests compare that with
// the expected order or frame. Sixty frames make one second here, so waits turn into exact frame
// numbers. Later tests cover routines that await other routines, and handles that outlive what
// they point to.
struct Recorder : Behaviour {
    std::vector<std::string>* log = nullptr;
    // Logs tick0 after 0.5 s, tick1 after 1 s and so on. The log pointer must be set before the
    // first wait ends.
    Routine ticks(int n) {
        for (int i = 0; i < n; ++i) {
            co_await WaitSeconds(0.5);
            log->push_back("tick" + std::to_string(i));
        }
    }
};

class RoutineTest : public EngineTest {
  protected:
    std::vector<std::string> log;
    // Puts each Recorder on an object of its own; all of them write to the fixture's one log,
    // which shows their order across objects.
    Recorder* make(const char* name = "R") {
        Object* o = eng.create(name);
        auto* r = o->add<Recorder>();
        r->log = &log;
        return r;
    }
};

TEST_F(RoutineTest, LaterShorterWaitRunsFirstAndEachOnce) {
    Recorder* r = make();
    r->call_after(1.0, [&] { log.push_back("A"); });
    // Six frames are 0.1 s, so B falls due at 0.6 s, ahead of A at 1.0 s although it was added
    // later.
    frames(6);  // a moment later
    r->call_after(0.5, [&] { log.push_back("B"); });
    seconds(3);
    EXPECT_EQ(log, (std::vector<std::string>{"B", "A"}));
}

TEST_F(RoutineTest, WaitOfZeroOrLessNeverRunsInsideTheCall) {
    for (double s : {0.0, -1.0}) {
        log.clear();
        Recorder* r = make();
        r->call_after(s, [&] { log.push_back("ran"); });
        // The callback must not run before call_after returns, even when nothing is left to wait
        // for.
        EXPECT_TRUE(log.empty()) << "seconds=" << s;
        frames(1);
        EXPECT_EQ(log.size(), 1u) << "seconds=" << s;
        // Further frames show that the call is dropped after running and does not repeat.
        frames(3);
        EXPECT_EQ(log.size(), 1u) << "seconds=" << s;
    }
}

TEST_F(RoutineTest, WaitOfZeroInsideADelayedCallRunsOnALaterFrame) {
    Recorder* r = make();
    std::uint64_t inner_frame = 0, outer_frame = 0;
    r->call_after(0, [&] {
        outer_frame = eng.frame_count();
        // Registered while frame 1 is running its calls, so it has to wait for frame 2; run in the
        // same frame, a call that keeps re-adding itself would never let the frame end.
        r->call_after(0, [&] { inner_frame = eng.frame_count(); });
    });
    frames(3);
    EXPECT_EQ(outer_frame, 1u);
    EXPECT_EQ(inner_frame, 2u);
}

TEST_F(RoutineTest, OneSecondEndsOnFrameSixty) {
    Recorder* r = make();
    std::uint64_t at = 0;
    r->call_after(1.0, [&] { at = eng.frame_count(); });
    // Ten frames more than needed, so a late call shows up as 61 or so and not as 0.
    frames(70);
    EXPECT_EQ(at, 60u);
}

TEST_F(RoutineTest, ChainedWaitsKeepTime) {
    Recorder* r = make();
    r->start_routine(r->ticks(6));  // 6 x 0.5 s: 3 s, frame 180 if nothing drifts
    // Ticks are due at frames 30, 60, 90, 120, 150 and 180. If each wait lost one frame, the sixth
    // tick would come at 186.
    frames(179);
    EXPECT_EQ(log.size(), 5u);
    frames(1);
    EXPECT_EQ(log.size(), 6u);
}

TEST_F(RoutineTest, DestroyDeactivateAndStopCancelButOtherTweensRunOn) {
    enum How { Destroy, Deactivate, DeactivateParent, StopAll };
    for (How how : {Destroy, Deactivate, DeactivateParent, StopAll}) {
        log.clear();
        Object* parent = eng.create("P");
        Object* o = eng.create("O", parent);
        auto* r = o->add<Recorder>();
        r->log = &log;
        Object* other = eng.create("Other");
        bool tween_done = false;
        // Belongs to an object outside the parent's tree and needs 2 s, so it is still halfway
        // when the routines are cancelled.
        tween::scale(other, 2, 2.0f).on_complete([&] { tween_done = true; });
        r->call_after(2, [&] { log.push_back("A"); });
        r->start_routine(r->ticks(10));
        seconds(1);
        // Ticks at 0.5 s and 1.0 s have run; the delayed call, due at 2 s, is still pending.
        ASSERT_EQ(log.size(), 2u) << how;
        switch (how) {
            case Destroy:
                o->destroy();
                break;
            case Deactivate:
                o->set_active(false);
                break;
            case DeactivateParent:
                parent->set_active(false);
                break;
            case StopAll:
                r->stop_all_routines();
                break;
        }
        // Runs to 4 s in all, past the due time of the delayed call and of several more ticks.
        seconds(3);
        EXPECT_EQ(log.size(), 2u) << how;
        EXPECT_TRUE(tween_done) << how;
        EXPECT_FLOAT_EQ(other->scale(), 2.0f) << how;
        // After Destroy, o must not be touched: the object is gone once a frame has ended.
        if (how != Destroy) {
            // Reactivating does not bring back what was dropped.
            parent->set_active(true);
            o->set_active(true);
            seconds(3);
            EXPECT_EQ(log.size(), 2u) << how;
        }
        parent->destroy();
        other->destroy();
        // Destroyed objects go at the end of a frame, so this clears them before the next case
        // starts.
        frames(1);
    }
}

TEST_F(RoutineTest, RoutineThatStopsItselfEndsAtItsNextWait) {
    struct Self : Behaviour {
        int after = 0;
        Routine run() {
            stop_all_routines();
            ++after;  // the code up to the next wait still runs
            co_await NextFrame{};
            ++after;
        }
    };
    auto* s = eng.create("S")->add<Self>();
    s->start_routine(s->run());
    // Frames enough for the NextFrame wait to resume if the stop had not reached the running
    // routine.
    frames(3);
    EXPECT_EQ(s->after, 1);
}

TEST_F(RoutineTest, WaitUntilAndNextFrame) {
    struct W : Behaviour {
        bool go = false;
        std::vector<std::uint64_t> seen;
        Routine run() {
            co_await NextFrame{};
            seen.push_back(engine().frame_count());
            // The condition is tested again on later frames and reads go through this, so the
            // behaviour must outlive the wait.
            co_await WaitUntil([this] { return go; });
            seen.push_back(engine().frame_count());
        }
    };
    auto* w = eng.create("W")->add<W>();
    w->start_routine(w->run());
    frames(5);
    w->go = true;
    frames(2);
    // NextFrame resumes in frame 1. The flag is set after frame 5, so frame 6 is the first to see
    // it.
    EXPECT_EQ(w->seen, (std::vector<std::uint64_t>{1, 6}));
}

TEST_F(RoutineTest, HandlesToDestroyedThingsReadAsNone) {
    Object* o = eng.create("O");
    auto* r = o->add<Recorder>();
    ObjectRef oref = o;
    Ref<Recorder> rref = r;
    RoutineRef call = r->call_after(5, [] {});
    EXPECT_TRUE(eng.scheduler().running(call));
    o->destroy();
    // The call is cancelled at once, while the object itself stays until the frame ends.
    EXPECT_FALSE(eng.scheduler().running(call));
    EXPECT_EQ(oref.get(), o);  // still there until the frame's end
    frames(1);
    EXPECT_EQ(oref.get(), nullptr);
    EXPECT_EQ(rref.get(), nullptr);
    // The slot is reused, the old handle still reads as none.
    Object* again = eng.create("Again");
    // The new object has the same index as the old one, so a handle cannot rely on the index alone
    // to tell whether its object still lives.
    EXPECT_EQ(again->id().index, oref.id().index);
    EXPECT_EQ(oref.get(), nullptr);
}

}  // namespace

namespace {

// A parent that awaits its children one after another. A negative wait makes the child finish
// without suspending, which covers the path where the parent has nothing to wait for.
struct Nesting : Behaviour {
    std::vector<std::string> log;
    Routine child(const char* name, double s) {
        log.push_back(std::string(name) + "-begin");
        if (s >= 0)
            co_await WaitSeconds(s);
        log.push_back(std::string(name) + "-end");
    }
    Routine parent() {
        co_await child("a", 0.5);
        log.push_back("after-a@" + std::to_string(engine().frame_count()));
        co_await child("now", -1);  // ends without waiting: the parent goes straight on
        log.push_back("after-now");
        co_await child("b", 0.5);
        log.push_back("after-b@" + std::to_string(engine().frame_count()));
    }
};

TEST_F(RoutineTest, AwaitedChildRoutinesRunInOrderAndKeepTime) {
    auto* n = eng.create("N")->add<Nesting>();
    n->start_routine(n->parent());
    // Starting a routine runs it up to its first real wait, here inside the awaited child, before
    // any frame passes.
    EXPECT_EQ(n->log, (std::vector<std::string>{"a-begin"}));
    frames(70);
    // The second child's 0.5 s count from frame 30, where the first ended, to frame 60; handing
    // control back to the parent costs no frame.
    EXPECT_EQ(n->log,
              (std::vector<std::string>{"a-begin", "a-end", "after-a@30", "now-begin", "now-end",
                                        "after-now", "b-begin", "b-end", "after-b@60"}));
    EXPECT_EQ(eng.scheduler().count(), 0u);
}

TEST_F(RoutineTest, StoppingTheParentOrDeactivatingStopsParentAndChild) {
    for (bool deactivate : {false, true}) {
        auto* n = eng.create("N")->add<Nesting>();
        RoutineRef parent = n->start_routine(n->parent());
        frames(10);
        // The waiting parent and its child each count as a routine.
        ASSERT_EQ(eng.scheduler().count(), 2u);
        if (deactivate) {
            n->object().set_active(false);
        } else {
            n->stop_routine(parent);
        }
        // Both are gone straight away, without a frame in between.
        EXPECT_EQ(eng.scheduler().count(), 0u) << deactivate;
        // Runs past frame 30, when the child would have logged its end.
        frames(60);
        EXPECT_EQ(n->log, (std::vector<std::string>{"a-begin"})) << deactivate;
        n->object().destroy();
        frames(1);
    }
}

}  // namespace
