// The match's online seams as the room manager will fill them: the opponent leaving, the timers
// on the shared clock, and the invitation text.
#include <functional>
#include <map>

#include "match_fixture.h"

namespace game::testing {
namespace {

// A room of two that this device created, with a settable shared clock; it records what the
// match writes into it.
class TwoPlayerRoom : public MatchRoom {
  public:
    void ConnectToServer(bool, const std::string&) override { ++connects; }
    void CreateRoom(const std::string& invited) override { created = invited; }
    void CloseRoom() override {}
    void DisconnetToServer() override { ++disconnects; }
    bool IsMasterClient() const override { return master; }
    bool InRoom() const override { return inRoom; }
    int PlayerCount() const override { return players; }
    PlayerData GetMyPlayerData() const override { return {"7", "Maya O"}; }
    PlayerData GetOpponentPlayerData() const override { return {"9", "Ravi K"}; }
    std::string GetRoomName() const override { return "7ab12cd"; }
    double SharedTime() const override { return now; }
    // Merges rather than replaces: a key absent from p keeps its earlier value, so a test can read
    // what several writes left behind, and must clear the map before it can show that a later call
    // wrote nothing.
    void SetRoomProperties(const std::map<std::string, PropertyValue>& p) override {
        for (const auto& [k, v] : p) {
            properties[k] = v;
        }
    }

    bool master = true;
    int connects = 0;
    int disconnects = 0;
    std::string created;
    bool inRoom = true;
    int players = 2;
    double now = 1000;
    std::map<std::string, PropertyValue> properties;
};

// Puts the two-player room behind the match's room seam for each test. The seam keeps only the
// address of the member, so a test that swaps in another room has to put this one back before that
// other room goes out of scope.
class Online : public MatchTest {
  protected:
    void SetUp() override {
        MatchTest::SetUp();
        MatchSeams::room = &room;
    }
    TwoPlayerRoom room;
};

TEST_F(Online, TheOpponentLeavingDuringPlayIsAWinAfterTheNotice) {
    StartSolo({1, 2}, {11, 12});
    // The table is dealt as a solo match and then relabelled, because the result screen adds the
    // score and hides Play again only when the game is not solo.
    gm->game = GAME::DEALERSHIP;
    gm->score = 75;
    int wins = 0;
    MatchSeams::MatchWin = [&] { ++wins; };
    // The state turns to GAME_OVER within this call, while the win itself is held back until the
    // notice has closed.
    gm->OnPlayerLeft(1);
    EXPECT_EQ(gm->gameState, GameState::GAME_OVER);
    MessageBox* box = MessageBox::Ins();
    EXPECT_EQ(box->msgTxt->text(), "Opponent Player left the game.");
    EXPECT_FALSE(box->okBtn->object().active_self());
    // The two waits bracket the notice: at 1.4 seconds no win has been reported, and at 1.6
    // seconds exactly one has.
    Frames(1.4);
    EXPECT_EQ(wins, 0);
    Frames(0.2);
    EXPECT_EQ(wins, 1);
    EXPECT_EQ(ui->winLoseDisplay->gameResult, 1);
    EXPECT_TRUE(ui->winLoseDisplay->object().active_self());
    EXPECT_EQ(ui->winLoseDisplay->winText->text(), "YOU WIN! \nYour Score : 75");
    EXPECT_FALSE(ui->winLoseDisplay->playAgainBtn->object().active_self());
    // Comparing the whole list also proves that the end was recorded once and for no other reason.
    EXPECT_EQ(ends, (std::vector<std::string>{"left"}));
    // Leaving after the end changes nothing.
    gm->OnPlayerLeft(1);
    Frames(2);
    EXPECT_EQ(wins, 1);
}

TEST_F(Online, ARoomRegisteredAfterTheStartIsStillHeard) {
    Frames(0.1);  // the controller has started with the first room
    TwoPlayerRoom later;
    MatchSeams::room = &later;
    gm->SetGame(static_cast<int>(GAME::DEALERSHIP));
    gm->SetGameType(static_cast<int>(GAME_TYPE::CLASSIC));
    EXPECT_EQ(later.connects, 1);
    // No cards are dealt here, so the state is set by hand to make the departure count as one
    // during play. The event is then raised on the new room instead of calling the controller,
    // which proves that the controller subscribed to it.
    gm->gameState = GameState::PLAY;
    later.OnPlayerLeft.invoke(1);
    EXPECT_EQ(gm->gameState, GameState::GAME_OVER);
    // The local room is destroyed when the test body returns, before the fixture is torn down, so
    // the seam must not still point at it.
    MatchSeams::room = &room;
}

TEST_F(Online, TimersCountToTheSharedEndInstantsAndPublishThem) {
    gm->game = GAME::VARNHOLT;
    settings.gameTimer = 300;
    settings.roundTimer = 30;
    TimerManager* tm = TimerManager::ins;
    // Starting the game timer starts the round timer too, and both publish an end instant instead
    // of a remaining time. With the shared clock at 1000, the game ends at 1000 + 300 = 1300 and
    // the round at 1000 + 30 = 1030.
    tm->StartGameTimer();
    EXPECT_DOUBLE_EQ(std::get<double>(room.properties.at("gst")), 1300);
    EXPECT_TRUE(std::get<bool>(room.properties.at("GameComand")));
    EXPECT_DOUBLE_EQ(std::get<double>(room.properties.at("st")), 1030);
    // Only the shared clock moves by 3.5 seconds; the single frame just refreshes the texts. The
    // round has 1030 - 1003.5 = 26.5 seconds left, shown as 0:26, and the game 296.5, shown as
    // 4:56, so fractions are cut off and not rounded.
    room.now = 1003.5;
    Frames(1.0 / 60);
    EXPECT_EQ(tm->timerText->text(), "0:26");
    EXPECT_EQ(tm->gameTimerText->text(), "Game 4:56 remaining");
    tm->StopTimer();
    EXPECT_FALSE(std::get<bool>(room.properties.at("Comand")));
    // Outside a room a stop changes the flag and writes nothing.
    room.inRoom = false;
    room.properties.clear();
    tm->StopGameTimer();
    EXPECT_FALSE(tm->isGameStartTimer);
    EXPECT_TRUE(room.properties.empty());
}

TEST_F(Online, AnInvitationNamesTheUserTypeScopeAndRoom) {
    std::string to, text;
    MatchSeams::GetUserNameSimple = [] { return "Maya"; };
    MatchSeams::SendInvitation = [&](const std::string& u, const std::string& t) {
        to = u;
        text = t;
    };
    gm->SetGame(static_cast<int>(GAME::BRAND));
    gm->game_type = GAME_TYPE::MINI;
    // The one id is used twice, for the room that is created and for the addressee of the message.
    // The name in the text comes from GetUserNameSimple, hence "Maya" and not the room's "Maya O",
    // and the part after the # is the room name.
    gm->OnInviteButtonClicked("42");
    EXPECT_EQ(room.created, "42");
    EXPECT_EQ(to, "42");
    EXPECT_EQ(text,
              "You were invited to play <b>Maya</b> for <b>MINI</b> Game - <b>BRAND</b> "
              "Group#7ab12cd");
}

TEST_F(Online, TheReceivedDealIsReadFromTheSendersSide) {
    room.master = false;
    cpu->isBotPlayer = true;
    ASSERT_TRUE(gm->OnCardIdsReceived(ToCardIds({1, 2}), ToCardIds({11, 12}),
                                      static_cast<int>(GAME::BRAND), 1));
    EXPECT_EQ(Ids(me), (std::vector<int>{11, 12}));
    EXPECT_EQ(Ids(cpu), (std::vector<int>{1, 2}));
    EXPECT_FALSE(cpu->isBotPlayer) << "no computer pick runs against a remote player";
    EXPECT_EQ(gm->game, GAME::BRAND);
    EXPECT_EQ(gm->score, 25);
    gm->score = 3;
    ASSERT_TRUE(gm->OnCardIdsReceived(ToCardIds({1, 2}), ToCardIds({11, 12}),
                                      static_cast<int>(GAME::BRAND), 7));
    EXPECT_EQ(gm->score, 3) << "a type other than 0 or 1 leaves the score";
    // Hands this catalogue cannot deal alike are refused, not dealt short.
    EXPECT_FALSE(gm->OnCardIdsReceived(ToCardIds({1, 999}), ToCardIds({11, 12}),
                                       static_cast<int>(GAME::BRAND), 1));
    EXPECT_FALSE(gm->OnCardIdsReceived(ToCardIds({1, 2}), ToCardIds({11, 2}),
                                       static_cast<int>(GAME::BRAND), 1));
    EXPECT_FALSE(gm->OnCardIdsReceived(ToCardIds({1, 2}), ToCardIds({11}),
                                       static_cast<int>(GAME::BRAND), 1));
    EXPECT_FALSE(gm->OnCardIdsReceived(ToCardIds({1, 2}), ToCardIds({11, 12}),
                                       static_cast<int>(GAME::SOLO_PLAY), 1));
    gm->OnPlayerDetailReceived({"9", "Ravi K"}, {"7", "Maya O"});
    EXPECT_EQ(me->playerName->text(), "Ravi K");
    EXPECT_EQ(cpu->pId, "7");
}

TEST_F(Online, TheOtherDevicesRoundIsCheckedAgainstThisTable) {
    StartSolo({1, 2}, {11, 12});
    cpu->isBotPlayer = false;
    gm->game = GAME::DEALERSHIP;
    // The other device's player is to move: this table shows it and counts its round down.
    gm->isMyTurn = false;
    gm->SetTurn(false);
    EXPECT_FALSE(me->_isMyTurn);
    EXPECT_TRUE(cpu->_isMyTurn);
    // The opponent's round also gets a published end: 1000 on the shared clock plus a round of 10
    // seconds.
    EXPECT_DOUBLE_EQ(std::get<double>(room.properties.at("st")), 1010);
    // A click on the opponent's card picks nothing on this device.
    cpu->GetTopCard()->cardsFields[0]->press();
    // A pick would have stopped the round timer and opened the pop-up, so these two checks show
    // that the click was ignored.
    EXPECT_TRUE(TimerManager::ins->isStartTimer);
    EXPECT_FALSE(ui->roundPopUP->active_self());
    // The expected result is worked out from the cards on this table. The wrong one is a different
    // value whatever the cards give: a win becomes a loss, and a loss or a draw becomes a win.
    const RoundResult real = gm->core.Resolve(POWER)->result;
    const RoundResult wrong = real == RoundResult::WIN ? RoundResult::LOSS : RoundResult::WIN;
    struct Refused {
        const char* name;
        std::function<bool()> message;
    };
    // Each entry breaks one rule and keeps the others, so the first sends a properly mirrored pair
    // that merely disagrees with the cards. The calls are wrapped in functions so that they run
    // one by one in the loop below, before any valid result has arrived. Sending real twice is
    // wrong only if a result is not its own mirror, so replacement hands must not draw on POWER.
    const Refused refused[] = {
        {"a result the cards do not give",
         [&] { return gm->OnWinLoseColorReceived(wrong, GetOpponentValue(wrong), POWER); }},
        {"an index outside 0 to 5",
         [&] { return gm->OnWinLoseColorReceived(real, GetOpponentValue(real), 6); }},
        {"results that are not each other's mirror",
         [&] { return gm->OnWinLoseColorReceived(real, real, POWER); }},
        {"a pop-up before the colours", [&] { return gm->OnDisplayPopUPReceived(POWER); }},
        {"a win process before the colours",
         [&] { return gm->OnProcessReceived(RoundResult::WIN); }},
        {"a switch of the turn that is not this device's",
         [&] { return gm->OnSwitchTurnReceived(); }},
        {"a turn handed over unasked", [&] { return gm->OnSetTurnReceived(true); }},
        {"a pick for this device on the other's turn",
         [&] { return gm->OnCheckResultReceived(POWER); }},
    };
    for (const Refused& r : refused) {
        EXPECT_FALSE(r.message()) << r.name;
    }
    // This message is accepted after all the refusals, which shows that none of them used up the
    // round or moved it on.
    ASSERT_TRUE(gm->OnWinLoseColorReceived(real, GetOpponentValue(real), POWER));
    // The first result is the one for the player whose turn it is, here the opponent, so a win
    // paints the opponent's field in the win colour.
    EXPECT_EQ(
        cpu->GetTopCard()->cardsFields[4]->object().get<engine::Image>()->color,
        real == RoundResult::WIN ? cpu->GetTopCard()->winColor : cpu->GetTopCard()->lostColor);
    EXPECT_FALSE(gm->OnWinLoseColorReceived(real, GetOpponentValue(real), POWER))
        << "one result a round";
    // The remaining steps must follow the accepted result in order and agree with it: the pop-up
    // has to name POWER again, and the process has to carry the same result. A refused step does
    // not block the right one that comes after it.
    EXPECT_FALSE(gm->OnDisplayPopUPReceived(BOOT_CAPACITY)) << "the pop-up of another attribute";
    EXPECT_TRUE(gm->OnDisplayPopUPReceived(POWER));
    EXPECT_FALSE(gm->OnProcessReceived(RoundResult::DRAW)) << "a process of another result";
    EXPECT_TRUE(gm->OnProcessReceived(real));
}

}  // namespace
}  // namespace game::testing
