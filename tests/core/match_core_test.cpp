// The rules of a match on card records: resolution under each attribute's rule, the moves a round
// implies, the turn, the end and whole simulated matches.
#include <gtest/gtest.h>

#include <numeric>

#include "game/core/MatchCore.h"
#include "game/core/SoloSimulation.h"

namespace game {
namespace {

// A card whose every attribute has the same value, so any pick compares that value.
CardRecord Flat(int id, float value) {
    CardRecord c;
    c.id = CardId(id);
    c.values.fill(value);
    return c;
}

std::vector<int> Ids(const std::vector<CardRecord>& hand) {
    std::vector<int> ids;
    for (const CardRecord& c : hand) {
        ids.push_back(c.id.value);
    }
    return ids;
}

TEST(MatchCore, EachAttributeResolvesUnderItsOwnRule) {
    struct Case {
        const char* name;
        int attribute;
        float active;
        float other;
        RoundResult expected;
    };
    const Case cases[] = {
        {"cheaper price wins", PRICE, 30000, 42500, RoundResult::WIN},
        {"dearer price loses", PRICE, 42500, 30000, RoundResult::LOSS},
        {"longer range wins", MAX_RANGE, 420, 390, RoundResult::WIN},
        {"faster charge wins", CHARGE_TIME, 7.5f, 8, RoundResult::WIN},
        {"slower charge loses", CHARGE_TIME, 8, 7.5f, RoundResult::LOSS},
        {"smaller battery loses", BATTERY_CAPACITY, 60, 77.4f, RoundResult::LOSS},
        {"more power wins", POWER, 320, 290, RoundResult::WIN},
        {"equal boots draw", BOOT_CAPACITY, 480, 480, RoundResult::DRAW},
        // Values that show the same seven digits are the same value on the cards.
        {"equal shown values draw", POWER, 123456.71f, 123456.72f, RoundResult::DRAW},
    };
    for (const Case& c : cases) {
        MatchCore core;
        CardRecord mine = Flat(1, 0), theirs = Flat(2, 0);
        mine.values[static_cast<std::size_t>(c.attribute)] = c.active;
        theirs.values[static_cast<std::size_t>(c.attribute)] = c.other;
        core.Deal({mine}, {theirs}, Side::User);
        std::optional<RoundOutcome> out = core.Resolve(c.attribute);
        ASSERT_TRUE(out) << c.name;
        EXPECT_EQ(out->result, c.expected) << c.name;
        EXPECT_EQ(out->activeCard, CardId(1)) << c.name;
        EXPECT_EQ(*out->activeValue, c.active) << c.name;
        EXPECT_EQ(*out->attribute, c.attribute) << c.name;
    }
}

TEST(MatchCore, APickNeedsAnAttributeIndexAndTwoCards) {
    MatchCore core;
    core.Deal({Flat(1, 1)}, {Flat(2, 2)}, Side::User);
    for (int bad : {-1, 6, 100}) {
        EXPECT_FALSE(core.Resolve(bad)) << bad;
    }
    core.Deal({Flat(1, 1)}, {}, Side::User);
    EXPECT_FALSE(core.Resolve(0));
    EXPECT_FALSE(core.Timeout());
}

TEST(MatchCore, MovesAndTurnOfEachOutcome) {
    struct Case {
        const char* name;
        float activeTop;  // the user's top card, compared on power (higher wins)
        Side first;
        std::vector<int> user;
        std::vector<int> opponent;
        Side next;
    };
    // The user holds 1, 2, 3 (3 on top), the computer 4, 5 (5 on top); power values are
    // the ids except for the user's top card.
    const Case cases[] = {
        // The winner takes the loser's top card below its hand, then its own top card below that.
        {"user wins", 100, Side::User, {3, 5, 1, 2}, {4}, Side::User},
        {"user loses", 0, Side::User, {1, 2}, {5, 3, 4}, Side::Opponent},
        // Each top card goes to the bottom of its own hand; the turn passes.
        {"draw", 5, Side::User, {3, 1, 2}, {5, 4}, Side::Opponent},
        {"computer wins on its turn", 0, Side::Opponent, {1, 2}, {5, 3, 4}, Side::Opponent},
    };
    for (const Case& c : cases) {
        MatchCore core;
        core.Deal({Flat(1, 1), Flat(2, 2), Flat(3, c.activeTop)}, {Flat(4, 4), Flat(5, 5)},
                  c.first);
        std::optional<RoundOutcome> out = core.Resolve(POWER);
        ASSERT_TRUE(out) << c.name;
        core.Apply(*out);
        EXPECT_EQ(Ids(core.Hand(Side::User)), c.user) << c.name;
        EXPECT_EQ(Ids(core.Hand(Side::Opponent)), c.opponent) << c.name;
        EXPECT_EQ(core.Active(), c.next) << c.name;
    }
}

TEST(MatchCore, ATimeOutIsADrawThatPassesTheTurnAndTheLastCardEndsTheMatch) {
    MatchCore core;
    core.Deal({Flat(1, 9), Flat(2, 9)}, {Flat(3, 1)}, Side::User);
    std::optional<RoundOutcome> timeout = core.Timeout();
    ASSERT_TRUE(timeout);
    EXPECT_EQ(timeout->result, RoundResult::DRAW);
    EXPECT_FALSE(timeout->attribute);
    core.Apply(*timeout);
    EXPECT_EQ(Ids(core.Hand(Side::User)), (std::vector<int>{2, 1}));
    EXPECT_EQ(core.Active(), Side::Opponent);
    EXPECT_FALSE(core.IsOver());
    EXPECT_EQ(core.UserResult(), RoundResult::WIN);
    // The computer picks and loses its only card.
    core.Apply(*core.Resolve(POWER));
    EXPECT_TRUE(core.IsOver());
    EXPECT_EQ(core.Count(Side::User), 3);
    EXPECT_EQ(core.UserResult(), RoundResult::WIN);
}

TEST(SoloSimulation, MatchesKeepEveryCardEndByCardsOrTimeAndReplayBySeed) {
    std::vector<CardRecord> catalogue;
    for (int id = 1; id <= 34; ++id) {
        CardRecord c;
        c.id = CardId(id);
        for (std::size_t i = 0; i < c.values.size(); ++i) {
            c.values[i] = static_cast<float>((id * 37 + static_cast<int>(i) * 11) % 23);
        }
        catalogue.push_back(c);
    }
    for (std::uint64_t seed = 1; seed <= 40; ++seed) {
        SoloSimulationOptions o;
        o.seed = seed;
        o.cardsPerHand = seed % 2 ? 5 : 15;
        o.timings.gameTimer = seed % 3 ? 600 : 30;
        SoloSimulationResult r = SimulateSoloMatch(catalogue, o);
        ASSERT_FALSE(r.rounds.empty()) << seed;
        for (const SimulatedRound& round : r.rounds) {
            EXPECT_EQ(round.userCount + round.opponentCount, 2 * o.cardsPerHand) << seed;
        }
        const SimulatedRound& last = r.rounds.back();
        if (r.end == "cards") {
            EXPECT_TRUE(last.userCount == 0 || last.opponentCount == 0) << seed;
        } else {
            EXPECT_EQ(r.end, "time") << seed;
            EXPECT_LE(r.seconds, o.timings.gameTimer) << seed;
        }
        SoloSimulationResult again = SimulateSoloMatch(catalogue, o);
        ASSERT_EQ(again.rounds.size(), r.rounds.size()) << seed;
        EXPECT_EQ(again.userResult, r.userResult) << seed;
    }
}

}  // namespace
}  // namespace game
