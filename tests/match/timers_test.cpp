// The match timers' texts, fill and marker, their expiry events, and the waiting screen.
#include "game/match/WaitingPlayer.h"
#include "match_fixture.h"

namespace game::testing {
namespace {

TEST(TimerText, MinutesAndZeroPaddedSeconds) {
    struct Case {
        float seconds;
        const char* text;
    };
    // Seconds are cut to whole ones and the minutes are not padded: 65.3 gives 1 minute and 5.3
    // seconds, hence "1:05", and 9.99 stays at 9 instead of rounding up to 10.
    for (Case c : {Case{65.3f, "1:05"}, Case{9.99f, "0:09"}, Case{0, "0:00"}, Case{300, "5:00"},
                   Case{659.5f, "10:59"}}) {
        EXPECT_EQ(TimerManager::GetTimeFormat(c.seconds), c.text) << c.seconds;
    }
    // The waiting screen pads the minutes as well. A countdown can overshoot its end by part of a
    // frame, so a slightly negative span has to read as zero.
    EXPECT_EQ(WaitingPlayer::FormatSpan(90.4f), "01:30");
    EXPECT_EQ(WaitingPlayer::FormatSpan(59.98f), "00:59");
    EXPECT_EQ(WaitingPlayer::FormatSpan(-0.01f), "00:00");
}

using Timers = MatchTest;

TEST_F(Timers, ResetShowsTheFullDurationsWithAWhiteMarker) {
    settings.roundTimer = 30;
    TimerManager* tm = TimerManager::ins;
    tm->ResetTimer();
    // The game duration is not set in this test; the text shows that the fixture's settings give
    // 300 seconds.
    tm->ResetGameTimer();
    EXPECT_EQ(tm->timerText->text(), "0:30");
    EXPECT_FLOAT_EQ(tm->timerTop->fill_amount, 1);
    EXPECT_EQ(tm->timerTopStatic->color, engine::Color::white());
    EXPECT_EQ(tm->gameTimerText->text(), "Game 5:00 remaining");
}

TEST_F(Timers, TheRoundCountsDownTurnsRedAndExpiresOnce) {
    settings.roundTimer = 65;
    int expired = 0;
    auto sub = TimerManager::OnTimeFinished.add([&] { ++expired; });
    TimerManager* tm = TimerManager::ins;
    tm->StartTimer();
    EXPECT_EQ(tm->timerTopStatic->color, engine::Color::white());
    Frames(0.5);  // 64.5 left: the seconds within the minute are 4, so the marker is red
    EXPECT_EQ(tm->timerText->text(), "1:04");
    EXPECT_EQ(tm->timerTopStatic->color, (engine::Color{1, 0, 0, 1}));
    // The marker goes back to white because its colour follows the seconds within the minute, 54
    // here, and not the total time left. A round longer than a minute therefore turns red more
    // than once.
    Frames(10);  // 54.5 left
    EXPECT_EQ(tm->timerTopStatic->color, engine::Color::white());
    EXPECT_NEAR(tm->timerTop->fill_amount, 54.5f / 65, 0.01f);
    // The frames now add up to 0.5 + 10 + 55 = 65.5 seconds, just past the 65 of the round.
    Frames(55);
    EXPECT_EQ(expired, 1);
    EXPECT_EQ(tm->timerText->text(), "0:00");
    EXPECT_FLOAT_EQ(tm->timerTop->fill_amount, 0);
    Frames(2);
    EXPECT_EQ(expired, 1) << "the flag is cleared, later frames raise nothing";
    // The event belongs to the class and not to the fixture, so a handler left on it would outlive
    // the local counter it refers to.
    TimerManager::OnTimeFinished.remove(sub);
}

TEST_F(Timers, GameExpiryStopsTheRoundTimerFirstSoOnlyItsEventIsRaised) {
    // Equal durations make both timers run out together. StartGameTimer starts the two of them, so
    // a wrong order of the expiry checks would raise the round event as well.
    settings.gameTimer = 2;
    settings.roundTimer = 2;
    int round = 0, game = 0;
    auto a = TimerManager::OnTimeFinished.add([&] { ++round; });
    auto b = TimerManager::OnGameTimeFinished.add([&] { ++game; });
    TimerManager::ins->StartGameTimer();
    Frames(2.05);
    EXPECT_EQ(game, 1);
    EXPECT_EQ(round, 0);
    EXPECT_EQ(TimerManager::ins->gameTimerText->text(), "Game 0:00 remaining");
    TimerManager::OnTimeFinished.remove(a);
    TimerManager::OnGameTimeFinished.remove(b);
}

TEST_F(Timers, RoomPropertiesAreAdoptedKeyByKey) {
    TimerManager* tm = TimerManager::ins;
    tm->isStartTimer = true;
    tm->timeToStart = 42;
    // Only the round's flag is in this update, so the end instant set above must survive. The next
    // update carries the game timer's two keys, and both are taken over.
    tm->OnRoomPropertiesUpdate({{TimerManager::TimerComand, false}});
    EXPECT_FALSE(tm->isStartTimer);
    EXPECT_DOUBLE_EQ(tm->timeToStart, 42) << "the end instant stays as it was";
    tm->OnRoomPropertiesUpdate(
        {{TimerManager::GameTimeToStartProp, 99.5}, {TimerManager::GameTimerComand, true}});
    EXPECT_TRUE(tm->isGameStartTimer);
    EXPECT_DOUBLE_EQ(tm->gameTimeToStart, 99.5);
}

using Waiting = MatchTest;

TEST_F(Waiting, CountsDownFromTheFullWaitAndTimesOutToHome) {
    settings.PlayerRoomWaitTime = 60;
    auto* waiting = ui->waitingContainer->get<WaitingPlayer>();
    ui->ShowHideWaiting(true);
    // One frame leaves about 59.98 seconds, which is cut to 59, so the full "01:00" is already
    // gone.
    Frames(1.0 / 60);
    EXPECT_EQ(waiting->timerText->text(), "00:59");
    // About 59.52 seconds have now passed, so the wait of 60 is still running; one more second
    // takes it past the end.
    Frames(59.5);
    EXPECT_TRUE(waiting->isWaiting);
    Frames(1);
    EXPECT_FALSE(waiting->isWaiting);
    MessageBox* box = MessageBox::Ins();
    EXPECT_TRUE(box->msgBox->active_self());
    EXPECT_EQ(box->msgTxt->text(), "Challenge invitation timeout.");
    EXPECT_EQ(box->OkText(), "HOME");
    EXPECT_EQ(waiting->timerText->text(), "00:00");
    // Home leaves for the main screen; the handler removes itself.
    ASSERT_TRUE(box->okBtn->press());
    EXPECT_FALSE(ui->waitingContainer->active_self());
    EXPECT_TRUE(ui->mainContainer->active_self());
    EXPECT_TRUE(box->OnOkClicked.empty());
    // Showing the screen again restarts the countdown from the full wait.
    ui->ShowHideWaiting(true);
    EXPECT_FLOAT_EQ(waiting->timeout, 60);
}

}  // namespace
}  // namespace game::testing
