// The game's base behaviour: Wait as the managers rely on it, and the debug log switch.
#include "game/backend/ExtendedBehavior.h"

#include <string>
#include <vector>

#include "engine/log.h"
#include "engine/tween.h"
#include "fixture.h"
#include "game/shell/MyDebug.h"

using enginetest::EngineTest;

namespace {

// Adds nothing of its own; it gives the tests a concrete behaviour through which to call Wait.
struct Manager : game::ExtendedBehavior {};

class WaitTest : public EngineTest {
  protected:
    std::vector<std::string> ran;
    Manager* m = nullptr;
    void SetUp() override { m = eng.create("Manager")->add<Manager>(); }
    std::function<void()> note(std::string s) {
        // The text is copied into the closure, since the action runs frames after note() has
        // returned. The captured fixture outlives the steps that run it.
        return [this, s] { ran.push_back(s); };
    }
};

TEST_F(WaitTest, ShorterLaterWaitRunsFirstBothOnce) {
    m->Wait(1, note("A"));
    seconds(0.1);
    // B is due at 0.1 + 0.5 = 0.6 s and A at 1 s. The checks fall at 0.55 s (nothing yet), 0.65 s
    // (B only) and 1.65 s (both).
    m->Wait(0.5f, note("B"));
    seconds(0.45);
    EXPECT_TRUE(ran.empty());
    seconds(0.1);
    EXPECT_EQ(ran, (std::vector<std::string>{"B"}));
    seconds(1);
    EXPECT_EQ(ran, (std::vector<std::string>{"B", "A"}));
}

TEST_F(WaitTest, SameTimeRunsInCallOrderAndNeitherReplacesTheOther) {
    m->Wait(0.5f, note("first"));
    m->Wait(0.5f, note("second"));
    seconds(1);
    EXPECT_EQ(ran, (std::vector<std::string>{"first", "second"}));
}

TEST_F(WaitTest, ZeroOrLessRunsAfterTheCallReturns) {
    m->Wait(0, note("zero"));
    m->Wait(-2, note("negative"));
    // Even a wait that is already due does not run inside the call, so a caller can finish its own
    // work first. Both run in the next frame, in call order.
    EXPECT_TRUE(ran.empty());
    frames(1);
    EXPECT_EQ(ran, (std::vector<std::string>{"zero", "negative"}));
}

TEST_F(WaitTest, NullActionIsFine) {
    m->Wait(0, nullptr);
    frames(2);
}

TEST_F(WaitTest, DeactivatedBeforeTheTimeNeverRuns) {
    m->Wait(2, note("A"));
    seconds(1);
    // Deactivated at 1 s, with the wait due at 2 s. Reactivating at 3 s does not bring it back:
    // the wait is dropped, not paused.
    m->object().set_active(false);
    seconds(2);
    m->object().set_active(true);
    seconds(2);
    EXPECT_TRUE(ran.empty());
}

TEST_F(WaitTest, StopAllRoutinesDropsPendingWaitsButNotRunningTweens) {
    engine::Object* card = eng.create("Card");
    bool moved = false;
    // A tween on the manager's own object, too: stopping routines leaves it running.
    engine::tween::scale(&m->object(), 2, 1).on_complete([&] { moved = true; });
    engine::tween::anchored_y(card, 10, 1);
    m->Wait(0.5f, note("A"));
    frames(1);
    m->stop_all_routines();
    seconds(2);
    EXPECT_TRUE(ran.empty());
    EXPECT_TRUE(moved);
    EXPECT_FLOAT_EQ(card->anchored_position().y, 10);
    // New waits after the stop run as usual.
    m->Wait(0.1f, note("after"));
    seconds(0.5);
    EXPECT_EQ(ran, (std::vector<std::string>{"after"}));
}

TEST_F(WaitTest, DestroyedObjectNeverRunsAndTheActionMayDestroyItsOwnObject) {
    m->Wait(0.2f, [this] {
        ran.push_back("self-destroy");
        m->object().destroy();
    });
    // Due at the same time as the action above, but that one destroys the object first, so this
    // one is dropped.
    m->Wait(0.2f, note("after-destroy"));
    seconds(1);
    EXPECT_EQ(ran, (std::vector<std::string>{"self-destroy"}));
}

TEST(MyDebug, SwitchIsOffUntilTheDebugObjectStarts) {
    std::vector<std::string> lines;
    auto old = engine::set_log_sink([&](engine::LogLevel l, std::string_view t) {
        if (l == engine::LogLevel::Debug)
            lines.emplace_back(t);
    });
    // The switch is global to the process, so it is cleared before the test and again at its end
    // to keep other tests independent of this one.
    engine::set_debug_log_enabled(false);
    engine::Engine eng;
    auto* d = eng.create("Debug")->add<game::MyDebug>();
    // Setting the field has no effect by itself. The switch turns on when the object starts, in
    // the first frame, so the line logged before run_frame is lost.
    d->isDebugOn = true;
    game::MyDebug::Log("before start");
    eng.run_frame(1.0 / 60);
    game::MyDebug::Log("after start");
    EXPECT_EQ(lines, (std::vector<std::string>{"after start"}));
    engine::set_debug_log_enabled(false);
    engine::set_log_sink(old);
}

}  // namespace
