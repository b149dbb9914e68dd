// Tweens: duration zero, completion once, kill with and without completing, later tweens on the
// same property, yoyo sequences, targets destroyed mid-tween.
#include "engine/tween.h"

#include "engine/ui.h"
#include "fixture.h"

using namespace engine;
using enginetest::EngineTest;

namespace {

// The tests start tweens on an object, let the engine run for some frames or seconds, and read the
// property back. Starting a tween changes nothing by itself; values move only while frames run. A
// running tween is reached through its handle or through its id, and both ways of killing it are
// used. The card is created anew for each test, and the expected values rely on it starting at
// scale 1 and position 0.
class TweenTest : public EngineTest {
  protected:
    Object* card = nullptr;
    void SetUp() override { card = eng.create("Card"); }
};

TEST_F(TweenTest, ReachesTargetAndCompletesOnceAfterTheFinalValue) {
    int done = 0;
    float seen = 0;
    tween::anchored_y(card, 100, 0.5f).ease(Ease::Linear).on_complete([&] {
        ++done;
        // Read inside the callback to prove the order: 100 here means the final value was written
        // before completion was reported.
        seen = card->anchored_position().y;
    });
    frames(1);
    EXPECT_FLOAT_EQ(card->anchored_position().y, 0);  // the first step spends no time
    // The free first frame is already spent, so 0.25 of 0.5 seconds gives 100 * 0.5 = 50.
    seconds(0.25);
    EXPECT_NEAR(card->anchored_position().y, 50, 0.01);
    seconds(1);
    EXPECT_EQ(done, 1);
    EXPECT_FLOAT_EQ(seen, 100);
}

TEST_F(TweenTest, DurationZeroSetsOnTheNextStep) {
    bool done = false;
    tween::scale(card, 0, 0).on_complete([&] { done = true; });
    EXPECT_FLOAT_EQ(card->scale(), 1);
    frames(1);
    EXPECT_FLOAT_EQ(card->scale(), 0);
    EXPECT_TRUE(done);
}

TEST_F(TweenTest, KillWithCompleteJumpsToTheEndAndFiresOnce) {
    int done = 0;
    tween::anchored_position(card, {10, 20}, 2).id("move").on_complete([&] { ++done; });
    frames(10);
    // kill returns how many tweens it ended: 1 now, and 0 further down, when the id no longer
    // matches anything.
    EXPECT_EQ(tween::kill("move", true), 1);
    EXPECT_EQ(card->anchored_position(), (Vec2{10, 20}));
    EXPECT_EQ(done, 1);
    seconds(3);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(tween::kill("move", true), 0);
}

TEST_F(TweenTest, KillWithoutCompleteStopsWhereItIsAndCallsNothing) {
    bool done = false;
    Tween t = tween::scale(card, 3, 1).on_complete([&] { done = true; });
    seconds(0.5);
    // Recorded, not computed, because this tween names no ease and its halfway value depends on
    // the default one.
    float mid = card->scale();
    t.kill();
    seconds(1);
    EXPECT_FALSE(done);
    EXPECT_FLOAT_EQ(card->scale(), mid);
    EXPECT_FALSE(t.active());
}

TEST_F(TweenTest, LaterTweenOnTheSamePropertyDoesNotCancelTheEarlier) {
    int first = 0, second = 0;
    tween::anchored_x(card, 100, 1).on_complete([&] { ++first; });
    seconds(0.1);
    tween::anchored_x(card, -100, 0.5f).on_complete([&] { ++second; });
    // The first tween runs from 0 to 1.0 s, the second from 0.1 to 0.6 s. At 0.8 s only the second
    // has completed; from 0.6 s on the first writes x alone and so decides the end value.
    seconds(0.7);
    EXPECT_EQ(second, 1);
    EXPECT_EQ(first, 0);
    seconds(0.5);
    EXPECT_EQ(first, 1);
    EXPECT_FLOAT_EQ(card->anchored_position().x, 100);  // the earlier one ends last
}

TEST_F(TweenTest, YoyoSequenceLoopsUntilKilled) {
    Tween seq = tween::sequence()
                    .append(tween::scale(card, 1.1f, 0.2f).ease(Ease::Linear))
                    .append(tween::scale(card, 1.0f, 0.2f).ease(Ease::Linear))
                    .loops(-1, LoopType::Yoyo)
                    .id("pulse");
    frames(1);
    seconds(0.1);
    // One loop takes 0.4 s. After 0.1 s the first half is midway from 1 to 1.1.
    EXPECT_NEAR(card->scale(), 1.05f, 1e-3);
    // At 0.3 s the second half is midway back from 1.1 to 1, which gives 1.05 again.
    seconds(0.2);
    EXPECT_NEAR(card->scale(), 1.05f, 1e-3);
    seconds(0.5);  // 0.8 s: the backward loop has run through
    EXPECT_NEAR(card->scale(), 1.0f, 1e-3);
    seconds(5);
    EXPECT_TRUE(seq.active());
    tween::kill("pulse", true);
    EXPECT_FALSE(seq.active());
}

TEST_F(TweenTest, TargetDestroyedMidTweenDiesQuietly) {
    bool done = false;
    tween::scale(card, 2, 1).on_complete([&] { done = true; });
    seconds(0.5);
    card->destroy();
    // Runs past the planned end at 1 s, when a surviving tween would have called back.
    seconds(1);
    EXPECT_FALSE(done);
    EXPECT_EQ(tween::running_count(), 0);
}

TEST_F(TweenTest, OpacityDrivesTheGroupElseTheGraphic) {
    auto* img = card->add<Image>();
    tween::opacity(card, 0.25f, 0);
    Object* other = eng.create("Other");
    auto* group = other->add<OpacityGroup>();
    tween::opacity(other, 0.5f, 0);
    // Both tweens have duration zero, so a single frame applies them.
    frames(1);
    EXPECT_FLOAT_EQ(img->color.a, 0.25f);
    EXPECT_FLOAT_EQ(group->alpha, 0.5f);
}

TEST_F(TweenTest, CompletionMayKillItsOwnTweenAndStartAnother) {
    Tween t;
    int chained = 0;
    // The callback captures t by reference and runs in a later frame, after the assignment.
    // Killing with completion from inside the completion must not call it again, or chained would
    // exceed 1.
    t = tween::scale(card, 2, 0.1f).on_complete([&] {
        t.kill(true);
        tween::scale(card, 3, 0.1f).on_complete([&] { ++chained; });
    });
    seconds(1);
    EXPECT_EQ(chained, 1);
    EXPECT_FLOAT_EQ(card->scale(), 3);
}

}  // namespace
