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
            const json idle = {
                {"cmd", "until_state"}, {"field", "/round"}, {"equals", -1}, {"timeout", 0.1}};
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

    for (int round = 0; round < 60 && State(*a)["gameState"] == "PLAY"; ++round) {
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
}

}  // namespace
}  // namespace testkit
