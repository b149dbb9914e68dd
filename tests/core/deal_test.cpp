// The deal on the rules alone: two hands of distinct cards drawn from the shuffled catalogue, the
// same for the same seed, and the one shuffle.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <set>

#include "game/core/Deal.h"

namespace game {
namespace {

std::vector<CardId> Catalogue(int n) {
    std::vector<CardId> ids;
    for (int i = 1; i <= n; ++i) {
        ids.emplace_back(100 + i);
    }
    return ids;
}

TEST(Deal, TwoHandsOfDistinctCardsFromTheCatalogueAndItsShuffledOrder) {
    struct Case {
        int cards, count;
        std::size_t hand;  // the size of each hand dealt
    };
    for (const Case& c : {Case{33, 15, 15}, Case{10, 5, 5}, Case{4, 2, 2}, Case{9, 5, 0},
                          Case{6, -1, 0}, Case{6, 0, 0}}) {
        SCOPED_TRACE(std::to_string(c.cards) + " cards, " + std::to_string(c.count) + " each");
        const std::vector<CardId> catalogue = Catalogue(c.cards);
        SeededRandom random(7);
        const DealtHands dealt = DealHands(catalogue, c.count, random);
        EXPECT_EQ(dealt.user.size(), c.hand);
        EXPECT_EQ(dealt.opponent.size(), c.hand);
        std::set<CardId> seen(dealt.user.begin(), dealt.user.end());
        seen.insert(dealt.opponent.begin(), dealt.opponent.end());
        EXPECT_EQ(seen.size(), 2 * c.hand) << "no card is dealt twice";
        for (CardId id : seen) {
            EXPECT_NE(std::find(catalogue.begin(), catalogue.end(), id), catalogue.end());
        }
        std::vector<std::size_t> order = dealt.order;
        std::sort(order.begin(), order.end());
        std::vector<std::size_t> all(catalogue.size());
        std::iota(all.begin(), all.end(), 0);
        EXPECT_EQ(order, all) << "the shuffled order holds every card once";
    }
}

TEST(Deal, TheSameSeedDealsTheSameHandsAndOtherSeedsOthers) {
    const std::vector<CardId> catalogue = Catalogue(33);
    auto deal = [&](std::uint64_t seed) {
        SeededRandom random(seed);
        return DealHands(catalogue, 5, random);
    };
    std::set<std::vector<CardId>> hands;
    for (std::uint64_t seed = 1; seed <= 20; ++seed) {
        const DealtHands a = deal(seed), b = deal(seed);
        EXPECT_EQ(a.user, b.user) << seed;
        EXPECT_EQ(a.opponent, b.opponent) << seed;
        EXPECT_EQ(a.order, b.order) << seed;
        hands.insert(a.user);
    }
    EXPECT_GT(hands.size(), 15u) << "the seeds deal different hands";
}

// Every item lands in every position about equally often: the keys are fresh for each item and
// the sort by them is a fair shuffle.
TEST(Deal, TheShuffleIsFair) {
    constexpr int kItems = 5, kRuns = 20000;
    int counts[kItems][kItems] = {};
    SeededRandom random(99);
    for (int run = 0; run < kRuns; ++run) {
        std::vector<int> items = {0, 1, 2, 3, 4};
        ShuffleByKeys(items, random);
        for (int pos = 0; pos < kItems; ++pos) {
            ++counts[items[static_cast<std::size_t>(pos)]][pos];
        }
    }
    for (const auto& item : counts) {
        for (int n : item) {
            EXPECT_NEAR(n, kRuns / kItems, kRuns / kItems / 10);
        }
    }
}

}  // namespace
}  // namespace game
