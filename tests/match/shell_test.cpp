// The headless message box, the exit routine back to the dashboard and the result screen.
#include "engine/platform.h"
#include "game/model/ServerStatics.h"
#include "match_fixture.h"

namespace game::testing {
namespace {

using Box = MatchTest;

TEST_F(Box, AButtonlessMessageClosesItselfThenRunsItsCallback) {
    MessageBox* box = MessageBox::Ins();
    int done = 0;
    box->Show("Opponent Player left the game.", MsgType::NONE, 1.5f, [&] { ++done; });
    // The label can be set although the button is hidden; doing so must not bring the button back.
    box->setOkText("Home");
    EXPECT_TRUE(box->msgBox->active_self());
    EXPECT_FALSE(box->okBtn->object().active_self());
    EXPECT_FALSE(box->cancelBtn->object().active_self());
    // The panel starts 1920 units below its resting place, and the slide runs over the following
    // frames, so the position is read before any frame passes.
    EXPECT_EQ(box->box->anchored_position(), (engine::Vec2{0, -1920}));
    Frames(0.25);  // the panel has slid up into place
    EXPECT_EQ(box->box->anchored_position(), (engine::Vec2{0, 0}));
    // The slide counts towards the 1.5 seconds: at 0.25 + 1.2 = 1.45 the box is still open, and at
    // 1.55 it has closed and run the callback.
    Frames(1.2);
    EXPECT_TRUE(box->msgBox->active_self());
    EXPECT_EQ(done, 0);
    Frames(0.1);
    EXPECT_FALSE(box->msgBox->active_self());
    EXPECT_EQ(done, 1);
}

TEST_F(Box, LaterShowsResetLabelsAndNoneWaitAlwaysEnds) {
    MessageBox* box = MessageBox::Ins();
    box->Show("a", MsgType::OKONLY, 1, {});
    box->setOkText("HOME");
    EXPECT_EQ(box->OkText(), "HOME");
    EXPECT_TRUE(box->okBtn->object().active_self());
    EXPECT_FALSE(box->cancelBtn->object().active_self());
    // Show writes the default labels for its type, so the custom "HOME" is lost. That is why
    // setOkText has to come after Show and not before it.
    box->Show("b", MsgType::YESNOBOTH, 1, {});
    EXPECT_EQ(box->OkText(), "Yes");
    EXPECT_EQ(box->CancelText(), "No");
    box->Show("c", MsgType::OKONLY, 1, {});
    EXPECT_EQ(box->OkText(), "OK");
    EXPECT_EQ(box->CancelText(), "No") << "OKONLY leaves the Cancel label as it was";

    // A message shown during a NONE wait is closed when that wait ends.
    int done = 0;
    box->Show("wait", MsgType::NONE, 1, [&] { ++done; });
    Frames(0.5);
    // The second Show neither cancels nor restarts the first wait. After 0.5 + 0.6 = 1.1 seconds
    // the 1-second wait ends, closes the question although it has buttons, and runs the callback
    // of the first message.
    box->Show("question", MsgType::OKCANCELBOTH, 1, {});
    Frames(0.6);
    EXPECT_FALSE(box->msgBox->active_self());
    EXPECT_EQ(done, 1);
}

TEST_F(Box, CancelKeepsTheOkHandlersForTheNextOk) {
    MessageBox* box = MessageBox::Ins();
    int ran = 0;
    // Subscribers stay on the event across messages until they are removed. This one removes
    // itself while it runs, so it answers one OK only, however many messages come before that.
    box->OnOkClicked.add([&] {
        ++ran;
        MessageBox::Ins()->OnOkClicked.remove_current();
    });
    box->Show("first", MsgType::OKCANCELBOTH, 1, {});
    ASSERT_TRUE(box->cancelBtn->press());
    EXPECT_FALSE(box->msgBox->active_self());
    EXPECT_EQ(ran, 0);
    box->Show("second", MsgType::OKONLY, 1, {});
    ASSERT_TRUE(box->okBtn->press());
    EXPECT_EQ(ran, 1);
    EXPECT_TRUE(box->OnOkClicked.empty());
    box->Show("third", MsgType::OKONLY, 1, {});
    ASSERT_TRUE(box->okBtn->press());  // no subscribers: just closes
    EXPECT_FALSE(box->msgBox->active_self());
}

using Exit = MatchTest;

TEST_F(Exit, LeavingDuringPlayWaitsASecondBeforeTheDashboard) {
    int dashboard = 0;
    // The exit routine reaches the dashboard by clicking this button, so a counter on its click
    // event shows when, and how often, that happens.
    ui->dashBoardButton->on_click.add([&] { ++dashboard; });
    StartSolo({1, 2}, {11, 12});
    ASSERT_TRUE(ui->gamePlayContainer->active_self());
    gm->OnExitGame();
    EXPECT_FALSE(ui->gamePlayContainer->active_self());
    EXPECT_FALSE(ui->mainContainer->active_self());
    // The exit routine shows the loading overlay, and leaving a solo match hides it again and
    // resets the table.
    EXPECT_FALSE(ui->loadingCanvas->active_self());
    EXPECT_TRUE(me->playerCardsElement.empty());
    // These waits bracket the one-second delay: nothing at 0.9 seconds, and the main screen with a
    // single dashboard click at 1.1.
    Frames(0.9);
    EXPECT_EQ(dashboard, 0);
    Frames(0.2);
    EXPECT_TRUE(ui->mainContainer->active_self());
    EXPECT_FALSE(ui->loadingCanvas->active_self());
    EXPECT_EQ(dashboard, 1);
}

TEST_F(Exit, TheTablesXAsksFirstAndOnlyItsOwnYesLeaves) {
    StartSolo({1, 2}, {11, 12});
    auto* leave = eng.find("Canvas/GamePlay/LeaveButton")->get<engine::Button>();
    MessageBox* box = MessageBox::Ins();
    // Stay: the match goes on, and a later message's OK does not leave it either.
    ASSERT_TRUE(leave->press());
    EXPECT_TRUE(box->msgBox->active_self());
    EXPECT_EQ(box->msgTxt->text(), "Leave the match? It counts as played, not won.");
    EXPECT_EQ(box->OkText(), "Leave");
    EXPECT_EQ(box->CancelText(), "Stay");
    ASSERT_TRUE(box->cancelBtn->press());
    EXPECT_TRUE(ui->gamePlayContainer->active_self());
    box->Show("Something else", MsgType::OKONLY, 1, {});
    ASSERT_TRUE(box->okBtn->press());
    EXPECT_TRUE(ui->gamePlayContainer->active_self());
    EXPECT_EQ(gm->gameState, GameState::PLAY);
    // A message that takes the question's place: its OK is not a leave.
    ASSERT_TRUE(leave->press());
    box->Show("An invitation", MsgType::OKONLY, 1, {});
    ASSERT_TRUE(box->okBtn->press());
    EXPECT_TRUE(ui->gamePlayContainer->active_self());
    // Leave: the match is left as before.
    ASSERT_TRUE(leave->press());
    ASSERT_TRUE(box->okBtn->press());
    EXPECT_FALSE(ui->gamePlayContainer->active_self());
    EXPECT_TRUE(me->playerCardsElement.empty());
    EXPECT_TRUE(box->OnOkClicked.empty());
    EXPECT_TRUE(box->OnCancelClicked.empty());
}

TEST_F(Exit, LeavingOutsidePlayShowsTheMainScreenAtOnce) {
    int dashboard = 0;
    ui->dashBoardButton->on_click.add([&] { ++dashboard; });
    // The main screen is hidden and the type chooser shown first, so that both checks see a real
    // change. No frame is run before them, so the exit must finish within the call.
    ui->mainContainer->set_active(false);
    ui->ShowHideGameType(true);
    ui->OnExitGame();
    EXPECT_TRUE(ui->mainContainer->active_self());
    EXPECT_FALSE(ui->gameType->active_self());
    EXPECT_EQ(dashboard, 1);
}

// A device whose browser opens, or not, recording what it was asked to open.
struct Browser : engine::Platform {
    bool opens = true;
    std::vector<std::string> opened;
    bool open_url(const std::string& url) override {
        opened.push_back(url);
        return opens;
    }
};

TEST_F(Exit, TheOperatorsPagesOpenEachAtItsAddressOrSayThatNoBrowserCould) {
    Browser browser;
    engine::set_platform(&browser);
    ui->ShowBottomPanel();
    const std::string site = ServerStatics::WEB_SITE_URL;
    struct Case {
        const char* button;
        std::string url;
    };
    const Case cases[] = {
        {"Canvas/BottomPanelMain/BottomPanel/HowToPlayButton",
         site + "/page/detail/Marlquin-how-to-play"},
        {"Canvas/BottomPanelMain/BottomPanel/TipsButton",
         site + "/page/detail/Marlquin-how-to-play#tips"},
        {"Canvas/BottomPanelMain/BottomPanel/GameInfoButton",
         site + "/page/detail/Duelvane-game-info"},
        {"Canvas/BottomPanelMain/BottomPanel/PrivacyPolicyButton",
         site + "/page/detail/Marlquin-privacypolicy"},
    };
    MessageBox* box = MessageBox::Ins();
    for (bool opens : {true, false}) {
        browser.opens = opens;
        for (const Case& c : cases) {
            browser.opened.clear();
            box->OnClose();
            ASSERT_TRUE(eng.find(c.button)->get<engine::Button>()->press()) << c.button;
            EXPECT_EQ(browser.opened, (std::vector<std::string>{c.url})) << c.button;
            EXPECT_EQ(box->msgBox->active_self(), !opens) << c.button;
            if (!opens) {
                std::string said = box->msgTxt->text();
                std::erase(said, '\n');
                EXPECT_NE(said.find(c.url), std::string::npos) << c.button;
            }
        }
    }
    engine::set_platform(nullptr);
}

TEST_F(Exit, EveryButtonOfTheSceneClicks) {
    // Sounds recorded before the press are dropped, so the list can be compared whole and a
    // doubled click sound would fail the test.
    AudioManager::Instance->played.clear();
    ASSERT_TRUE(ui->dashBoardButton->press());
    EXPECT_EQ(AudioManager::Instance->played, (std::vector<std::string>{"ButtonClick"}));
}

using Result = MatchTest;

TEST_F(Result, ThePanelFollowsTheResultAndPlayAgainIsForSoloOnly) {
    WinLoseDisplay* d = ui->winLoseDisplay.get();
    struct Case {
        GAME game;
        int result;
        bool win, lose, draw, again;
        const char* text;
    };
    // Result 1 is a win, 0 a loss and 2 a draw, while 7 stands for any other value and shows no
    // panel. Play again depends on the game and not on the result: it is hidden only for
    // DEALERSHIP. A null text means that the win text is not checked.
    for (Case c :
         {Case{GAME::SOLO_PLAY, 1, true, false, false, true, "YOU WIN!"},
          Case{GAME::DEALERSHIP, 1, true, false, false, false, "YOU WIN! \nYour Score : 75"},
          Case{GAME::SOLO_PLAY, 0, false, true, false, true, nullptr},
          Case{GAME::SOLO_PLAY, 2, false, false, true, true, nullptr},
          Case{GAME::SOLO_PLAY, 7, false, false, false, true, nullptr}}) {
        // Game, score and result have to be in place before the container is activated, because
        // the panel takes them over at that moment.
        gm->game = c.game;
        gm->score = 75;
        d->gameResult = c.result;
        ui->winLoseContainer->set_active(true);
        EXPECT_EQ(d->winPanel->active_self(), c.win) << c.result;
        EXPECT_EQ(d->losePanel->active_self(), c.lose) << c.result;
        EXPECT_EQ(d->drawPanel->active_self(), c.draw) << c.result;
        EXPECT_EQ(d->starParticles->active_self(), c.win) << c.result;
        EXPECT_EQ(d->playAgainBtn->object().active_self(), c.again) << c.result;
        if (c.text) {
            EXPECT_EQ(d->winText->text(), c.text);
        }
        // Deactivating hides the panels again, so the next case starts with none left over and its
        // activation is a fresh one.
        ui->winLoseContainer->set_active(false);
        EXPECT_FALSE(d->winPanel->active_self());
    }
}

}  // namespace
}  // namespace game::testing
