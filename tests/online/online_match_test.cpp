// Whole online matches between two real clients through the driver: the deal, every round
// mirrored on both tables, the end and its reports, and the ways a match can stop early.
#include <gtest/gtest.h>

#include "online_fixture.h"

namespace testkit {
namespace {

using nlohmann::json;

class OnlineMatch : public OnlineTest {
  protected:
    // The device whose player has the turn picks the attribute; both tables then finish the round.
    // Gives the state of A after it.
    json PlayRound(DrivenClient& a, DrivenClient& b, int attribute) {
        json sa = State(a);
        const int round = sa["round"];
        json pick;
        for (int tries = 0; tries < 50; ++tries) {
            // After a lost round the turn is still passing between the devices (a switch there and
            // a set back) when the round number has already moved on: ask again each time.
            DrivenClient& active = State(a)["isMyTurn"].get<bool>() ? a : b;
            pick = active.Send({{"cmd", "pick"}, {"index", attribute}});
            if (pick.value("ok", false))
                break;
            const json idle = IdleCommand(0.1);
            Both(a, idle, b, idle);
        }
        EXPECT_TRUE(pick.value("ok", false)) << pick.dump();
        return FinishRound(a, b, round);
    }

    json FinishRound(DrivenClient& a, DrivenClient& b, int round) {
        const json until = {
            {"cmd", "until_state"}, {"field", "/round"}, {"equals", round + 1}, {"timeout", 30}};
        auto [ra, rb] = Both(a, until, b, until);
        json stateA = State(a), stateB = State(b);
        if (ra.value("ok", false) && rb.value("ok", false))
            ExpectMirrored(stateA, stateB, "after round " + std::to_string(round + 1));
        return stateA;
    }
};

TEST_F(OnlineMatch, AWholeMatchIsMirroredRoundByRoundAndEndsAlikeOnBoth) {
    StartServices({.gameTimer = "3.00", .roundTimer = "0.30", .mini = 4});
    auto a = Client("E1001", {"--seed", "11"});
    auto b = Client("E1005", {"--seed", "12"});
    HostAndJoin(*a, *b, "DEALERSHIP", "MINI", "105");
    BothUntilState(*a, *b, "/gameState", "PLAY");
    if (HasFailure())
        return;
    json sa = State(*a), sb = State(*b);
    ExpectMirrored(sa, sb, "after the deal");
    EXPECT_EQ(sa["myPlayer"]["hand"].size(), 4u);
    EXPECT_NE(sa["isMyTurn"], sb["isMyTurn"]) << "exactly one device has the turn";
    EXPECT_EQ(sb["game"], "DEALERSHIP");
    EXPECT_EQ(sb["game_type"], "MINI");
    EXPECT_EQ(Online(*a)["master"], true);
    EXPECT_EQ(Online(*b)["master"], false);

    for (int round = 0; round < 60 && State(*a)["gameState"] == "PLAY" && !HasFailure(); ++round) {
        PlayRound(*a, *b, round % 6);
        if (HasFatalFailure())
            return;
    }
    BothUntilState(*a, *b, "/gameState", "GAME_OVER");
    sa = State(*a);
    sb = State(*b);
    EXPECT_EQ(sa["myPlayer"]["playerCardLeft"], sb["opponentPlayer"]["playerCardLeft"]);
    const int resultA = sa["result"]["gameResult"], resultB = sb["result"]["gameResult"];
    // 0 a loss, 1 a win, 2 a draw: the same outcome seen from both sides.
    EXPECT_EQ(resultA == 2, resultB == 2);
    if (resultA != 2) {
        EXPECT_EQ(resultA, 1 - resultB);
    }
    EXPECT_TRUE(sa["result"]["shown"]);
    EXPECT_TRUE(sb["result"]["shown"]);
    // Each device reported the start for its own user, the winner the win.
    Both(*a, IdleCommand(1.5), *b, IdleCommand(1.5));
    const auto [playedA, wonA] = PlayedAndWon("2", 101);
    const auto [playedB, wonB] = PlayedAndWon("2", 105);
    EXPECT_EQ(playedA, 1);
    EXPECT_EQ(wonA, resultA == 1 ? 1 : 0);
    EXPECT_EQ(playedB, 1);
    EXPECT_EQ(wonB, resultB == 1 ? 1 : 0);
}

// Four cards in a ring: on range the higher identifier wins, on battery the lower, and the other
// attributes are equal, so any two cards have a winning and a losing attribute either way.
void RingOfFourCards(json& cards) {
    cards.erase(cards.begin() + 4, cards.end());
    for (int i = 0; i < 4; ++i) {
        json& c = cards[static_cast<std::size_t>(i)];
        c["id"] = i + 1;
        c["start_price"] = 30000;
        c["maximum_range"] = 100 * (i + 1);
        c["charging_time"] = 5;
        c["battery_capacity"] = 100 - 10 * (i + 1);
        c["power"] = 100;
        c["boot_capacity"] = 300;
    }
}

// The winner of a round who held one card finds the card the loser picked with on top of its
// hand, and on the winner's device that card was the opponent's live card of a fresh turn: the
// winner must take the next pick with it. Played out with each device as that winner.
TEST_F(OnlineMatch, AWinnerWhoHeldOneCardTakesTheTurnOnEitherDevice) {
    StartServices(
        {.gameTimer = "3.00", .roundTimer = "0.30", .mini = 2, .editCards = RingOfFourCards});
    auto a = Client("E1001", {"--seed", "5"});
    auto b = Client("E1005", {"--seed", "6"});
    HostAndJoin(*a, *b, "DEALERSHIP", "MINI", "105");
    BothUntilState(*a, *b, "/gameState", "PLAY");
    if (HasFailure())
        return;
    // The active player wins (the other is down to one card), two draws hand the turn over and
    // back, and the active player loses the first pick of its fresh turn to that one card. Then
    // the same with the devices' parts swapped.
    enum Result { Win, Draw, Loss };
    for (Result r : {Win, Draw, Draw, Loss, Win, Draw, Draw, Loss}) {
        json sa = State(*a);
        DrivenClient& active = sa["isMyTurn"].get<bool>() ? *a : *b;
        DrivenClient& other = &active == a.get() ? *b : *a;
        json s = State(active);
        const int mine = s["myPlayer"]["hand"].back(), theirs = s["opponentPlayer"]["hand"].back();
        if (r == Loss) {
            ASSERT_EQ(s["opponentPlayer"]["hand"].size(), 1u) << "the winner holds one card";
        }
        // Price draws; range or battery wins or loses.
        const int attribute = r == Draw ? 0 : ((mine > theirs) == (r == Win) ? 1 : 3);
        UntilState(active, "/myPlayer/canPick", true, 10);
        active.Must({{"cmd", "pick"}, {"index", attribute}});
        FinishRound(*a, *b, sa["round"]);
        DrivenClient& next = r == Win ? active : other;
        DrivenClient& waiting = r == Win ? other : active;
        const json canPick = {{"cmd", "until_state"},
                              {"field", "/myPlayer/canPick"},
                              {"equals", true},
                              {"timeout", 10}};
        const json waits = {
            {"cmd", "until_state"}, {"field", "/isMyTurn"}, {"equals", false}, {"timeout", 10}};
        auto [rn, rw] = Both(next, canPick, waiting, waits);
        ASSERT_TRUE(rn.value("ok", false) && rw.value("ok", false))
            << "after a "
            << (r == Win    ? "win"
                : r == Draw ? "draw"
                            : "one-card win")
            << " " << rn.dump() << rw.dump();
        EXPECT_TRUE(State(next)["isMyTurn"]);
    }
    // The last one-card winner's pick decides a round on both tables.
    json sa = State(*a);
    DrivenClient& active = sa["isMyTurn"].get<bool>() ? *a : *b;
    active.Must({{"cmd", "pick"}, {"index", 0}});
    FinishRound(*a, *b, sa["round"]);
}

// Names whose first letters lie outside ASCII: both reach the room service whole, the match is
// dealt and played, and each plate shows the other's name with its letters intact.
TEST_F(OnlineMatch, PlayersWhoseNamesStartOutsideAsciiPlayAMatch) {
    StartServices({.gameTimer = "3.00", .roundTimer = "0.30", .mini = 2});
    auto a = Client("E1021");  // Åsa Öberg of Müller Autohaus
    auto b = Client("E1022");  // Ümit Çelik, the same dealership
    HostAndJoin(*a, *b, "DEALERSHIP", "MINI", "122");
    BothUntilState(*a, *b, "/gameState", "PLAY");
    if (HasFailure())
        return;
    json sa = State(*a), sb = State(*b);
    ExpectMirrored(sa, sb, "after the deal");
    EXPECT_NE(sa["opponentPlayer"]["name"].get<std::string>().find("\u00dc"), std::string::npos)
        << sa.dump();
    EXPECT_NE(sb["opponentPlayer"]["name"].get<std::string>().find("\u00c5"), std::string::npos)
        << sb.dump();
    PlayRound(*a, *b, 1);
}

// A started match, for the cases below: A (101) invited B (105) to a MINI match.
struct Started {
    std::unique_ptr<DrivenClient> a, b;
};

class OnlineStops : public OnlineMatch {
  protected:
    Started Start(const Timings& timings = {}) {
        StartServices(timings);
        Started s{Client("E1001", {"--seed", "3"}), Client("E1005", {"--seed", "4"})};
        HostAndJoin(*s.a, *s.b, "DEALERSHIP", "MINI", "105");
        BothUntilState(*s.a, *s.b, "/gameState", "PLAY");
        return s;
    }
    // The active device first.
  public:
    json StateOf(DrivenClient& c) { return State(c); }
    json UntilStateOf(DrivenClient& c, const std::string& f, const json& v, double t) {
        return UntilState(c, f, v, t);
    }
    std::pair<int, int> PlayedAndWonOf(const std::string& scope, int id) {
        return PlayedAndWon(scope, id);
    }

  protected:
    static std::pair<DrivenClient*, DrivenClient*> ByTurn(Started& s, const json& stateA) {
        return stateA["isMyTurn"].get<bool>() ? std::pair{s.a.get(), s.b.get()}
                                              : std::pair{s.b.get(), s.a.get()};
    }
};

TEST_F(OnlineStops, ARoundThatRunsOutIsDecidedByTheActiveDeviceAndTheGameTimeEndsAlike) {
    Started s = Start({.gameTimer = "0.20", .roundTimer = "0.03", .mini = 5});
    if (HasFailure())
        return;
    json before = State(*s.a);
    auto [active, other] = ByTurn(s, before);
    // Nobody picks: the round runs out on the active device, which tells the other.
    const json untilRound = {
        {"cmd", "until_state"}, {"field", "/round"}, {"equals", 1}, {"timeout", 20}};
    auto [ra, rb] = Both(*s.a, untilRound, *s.b, untilRound);
    ASSERT_TRUE(ra.value("ok", false) && rb.value("ok", false)) << ra.dump() << rb.dump();
    // A round that runs out passes the turn.
    const json flipped = {{"cmd", "until_state"},
                          {"field", "/isMyTurn"},
                          {"equals", !before["isMyTurn"].get<bool>()},
                          {"timeout", 10}};
    const json flippedB = {{"cmd", "until_state"},
                           {"field", "/isMyTurn"},
                           {"equals", before["isMyTurn"].get<bool>()},
                           {"timeout", 10}};
    auto [fa, fb] = Both(*s.a, flipped, *s.b, flippedB);
    EXPECT_TRUE(fa.value("ok", false) && fb.value("ok", false)) << fa.dump() << fb.dump();
    json after = State(*s.a);
    ExpectMirrored(after, State(*s.b), "after the time-out");
    // The next active player picks in the last second of its turn: still one decision.
    std::tie(active, other) = ByTurn(s, after);
    const json lastSecond = {
        {"cmd", "until_state"}, {"field", "/timers/round"}, {"equals", "0:00"}, {"timeout", 10}};
    Both(*active, lastSecond, *other, IdleCommand(2.5));
    active->Send({{"cmd", "pick"}, {"index", 1}});
    FinishRound(*s.a, *s.b, 1);
    // Then both play until the game time is up; both end on the same counts.
    for (int round = 2; round < 40 && State(*s.a)["gameState"] == "PLAY" && !HasFailure(); ++round)
        PlayRound(*s.a, *s.b, round % 6);
    BothUntilState(*s.a, *s.b, "/gameState", "GAME_OVER");
    json endA = State(*s.a), endB = State(*s.b);
    EXPECT_EQ(endA["myPlayer"]["playerCardLeft"], endB["opponentPlayer"]["playerCardLeft"]);
    EXPECT_EQ(endA["opponentPlayer"]["playerCardLeft"], endB["myPlayer"]["playerCardLeft"]);
}

// The game time runs out on the waiting device a moment before the active one, which picks in
// that moment: the pick still counts on both tables, and the active device ends the match.
TEST_F(OnlineStops, APickInTheLastMomentCountsWhereTheTimeRanOutFirst) {
    Started s = Start({.gameTimer = "0.04", .roundTimer = "0.30", .mini = 5});
    if (HasFailure())
        return;
    const json before = State(*s.a);
    auto [active, other] = ByTurn(s, before);
    UntilState(*active, "/myPlayer/canPick", true, 10);
    // Only the waiting device runs frames until the game time is over.
    Idle(*other, 4.5);
    EXPECT_EQ(State(*other)["gameState"], "PLAY") << "it waits for the active device's end";
    active->Must({{"cmd", "pick"}, {"index", 1}});
    BothUntilState(*s.a, *s.b, "/gameState", "GAME_OVER");
    const json endA = State(*s.a), endB = State(*s.b);
    EXPECT_EQ(endA["myPlayer"]["playerCardLeft"], endB["opponentPlayer"]["playerCardLeft"]);
    EXPECT_EQ(endA["opponentPlayer"]["playerCardLeft"], endB["myPlayer"]["playerCardLeft"]);
    EXPECT_EQ(endA["result"]["end"], "time");
    EXPECT_EQ(endB["result"]["end"], "time");
}

// B leaves by quitting, or by sending the app to the background (which disconnects it and takes
// it home); A wins and reports it; B has its start and no win.
void LeaveAndCheck(OnlineStops& t, Started& s, bool pause) {
    if (pause) {
        s.b->Must({{"cmd", "pause"}, {"paused", true}});
        s.b->Must(
            {{"cmd", "until_state"}, {"field", "/gameState"}, {"equals", "INIT"}, {"timeout", 10}});
    } else {
        s.b->Quit();
    }
    t.UntilStateOf(*s.a, "/result/shown", true, 20);
    OnlineTest::Idle(*s.a, 1.5);
    EXPECT_EQ(t.StateOf(*s.a)["result"]["gameResult"], 1);
    EXPECT_EQ(t.PlayedAndWonOf("2", 101), (std::pair{1, 1}));
    EXPECT_EQ(t.PlayedAndWonOf("2", 105), (std::pair{1, 0})) << "played, then left";
    if (pause) {
        EXPECT_FALSE(t.StateOf(*s.b)["result"]["shown"]) << "the player who left sees no result";
    }
}

TEST_F(OnlineStops, TheOpponentQuittingGivesTheOtherTheWin) {
    Started s = Start();
    if (!HasFailure())
        LeaveAndCheck(*this, s, false);
}

TEST_F(OnlineStops, TheOpponentPausingLeavesAndGivesTheOtherTheWin) {
    Started s = Start();
    if (!HasFailure())
        LeaveAndCheck(*this, s, true);
}

TEST_F(OnlineStops, AStoppedServerIsReportedOnBothDevices) {
    Started s = Start();
    if (HasFailure())
        return;
    StopServer();
    const json until = {
        {"cmd", "until_online"}, {"field", "/message/ok"}, {"equals", "HOME"}, {"timeout", 25}};
    auto [ra, rb] = Both(*s.a, until, *s.b, until);
    for (DrivenClient* c : {s.a.get(), s.b.get()}) {
        json o = Online(*c);
        EXPECT_NE(o["message"]["text"].get<std::string>().find("Server disconnected!"),
                  std::string::npos)
            << o.dump();
        EXPECT_EQ(State(*c)["gameState"], "GAME_OVER");
    }
    EXPECT_TRUE(ra.value("ok", false) && rb.value("ok", false));
}

TEST_F(OnlineStops, AJoinThatFailsShowsTheServicesMessageWithClose) {
    StartServices();
    auto a = Client("E1001");
    auto b = Client("E1005");
    auto c = Client("E1002");
    const std::string room = Host(*a, "DEALERSHIP", "MINI", "105");
    struct Case {
        const char* name;
        DrivenClient* who;
        std::string room;
    };
    // The second place is kept for 105; a missing room is not found; once the match runs the
    // room is closed.
    for (const Case& k : {Case{"a seat kept for another", c.get(), room},
                          Case{"a missing room", c.get(), "101nosuch"}}) {
        k.who->Must({{"cmd", "join"}, {"room", k.room}});
        json answer = k.who->Send({{"cmd", "until_online"},
                                   {"field", "/message/ok"},
                                   {"equals", "CLOSE"},
                                   {"timeout", 10}});
        EXPECT_TRUE(answer.value("ok", false)) << k.name << answer.dump();
        EXPECT_FALSE(Online(*k.who)["message"]["text"].get<std::string>().empty()) << k.name;
        EXPECT_FALSE(Online(*k.who)["in_room"]) << k.name;
    }
    b->Must({{"cmd", "join"}, {"room", room}});
    BothUntilState(*a, *b, "/gameState", "PLAY");
    c->Must({{"cmd", "join"}, {"room", room}});
    json closed = c->Send(
        {{"cmd", "until_online"}, {"field", "/message/ok"}, {"equals", "CLOSE"}, {"timeout", 10}});
    EXPECT_TRUE(closed.value("ok", false)) << closed.dump();
}

TEST_F(OnlineStops, NobodyJoiningEndsTheWaitWithItsNotice) {
    UseMatchSettings("PlayerRoomWaitTime = 2.0");
    StartServices();
    auto a = Client("E1001");
    a->Must({{"cmd", "SetGame"}, {"value", "DEALERSHIP"}});
    a->Must({{"cmd", "SetGameType"}, {"value", "MINI"}});
    UntilOnline(*a, "/in_lobby", true);
    a->Must({{"cmd", "host"}, {"user_id", "105"}});
    UntilOnline(*a, "/message/text", "Challenge invitation timeout.", 15);
    EXPECT_EQ(Online(*a)["message"]["ok"], "HOME");
}

}  // namespace
}  // namespace testkit
