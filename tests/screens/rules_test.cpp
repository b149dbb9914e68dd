// The standings rules: names, shares, rounding, the four sorts, tiers, the archive cut, the grid.
#include "game/screens/StandingsRules.h"

#include <gtest/gtest.h>

namespace game::standings {
namespace {

TEST(StandingsRules, NamesAreTrimmedAndInnerWhiteSpaceFolded) {
    EXPECT_EQ(CleanName(" \tAna  \t Lind\n "), "Ana Lind");
    EXPECT_EQ(CleanName("   "), "");
    EXPECT_EQ(Trim("  Dr  Voss "), "Dr  Voss");  // the league header keeps inner runs
    EXPECT_EQ(FirstWord("  Diamond League "), "Diamond");
    EXPECT_EQ(FirstWord("GOLD"), "GOLD");
    EXPECT_EQ(FirstWord("Gold\tLeague"), "Gold\tLeague");  // only a blank splits
}

struct ShareCase {
    float won, played;
    long shown;
};

TEST(StandingsRules, SharesRoundHalfToEven) {
    const ShareCase cases[] = {
        {5, 8, 62},   // 62.5 goes down to the even neighbour
        {7, 8, 88},   // 87.5 goes up to the even neighbour
        {5, 7, 71},   // 71.43
        {1, 3, 33},   // 33.33
        {2, 3, 67},   // 66.67
        {0, 4, 0},    //
        {4, 4, 100},  //
        {0, 0, 0},    // no games: no finite share, shown as 0
        {3, 0, 0},    // a malformed count without games still shows 0
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RoundHalfEven(WinPercentage(c.won, c.played)), c.shown)
            << c.won << " of " << c.played;
    }
    EXPECT_EQ(RoundHalfEven(63.5f), 64);
    EXPECT_EQ(RoundHalfEven(0.5f), 0);
    EXPECT_EQ(RoundHalfEven(1.5f), 2);
    EXPECT_EQ(CountText(7.9f), "7");
    EXPECT_EQ(CountText(-2.5f), "-2");
}

std::vector<std::size_t> Order(const std::vector<SortValues>& rows, SortKey key) {
    return SortOrder(rows, key);
}

TEST(StandingsRules, SortsAreStableInTheirDirection) {
    // rank, played, won, percentage
    const std::vector<SortValues> rows = {
        {3, 10, 5, 50}, {1, 4, 4, 100}, {2, 10, 8, 80}, {4, 4, 2, 50}, {5, 0, 0, 0},
    };
    using V = std::vector<std::size_t>;
    EXPECT_EQ(Order(rows, SortKey::Rank), (V{1, 2, 0, 3, 4}));
    EXPECT_EQ(Order(rows, SortKey::WinPercentage), (V{1, 2, 0, 3, 4}));
    EXPECT_EQ(Order(rows, SortKey::Played), (V{0, 2, 1, 3, 4}));  // equal 10s and 4s keep order
    EXPECT_EQ(Order(rows, SortKey::GamesWon), (V{2, 0, 1, 3, 4}));
}

TEST(StandingsRules, UnplayedRowsSortAfterZeroShares) {
    const std::vector<SortValues> rows = {{1, 0, 0, 0}, {2, 5, 0, 0}, {3, 2, 1, 50}};
    EXPECT_EQ(SortOrder(rows, SortKey::WinPercentage), (std::vector<std::size_t>{2, 1, 0}));
}

TEST(StandingsRules, TiersMatchTheFirstWordInAnyCase) {
    EXPECT_EQ(TierOf(" Diamond "), Tier::Diamond);
    EXPECT_EQ(TierOf("DIAMOND League"), Tier::Diamond);
    EXPECT_EQ(TierOf("gold"), Tier::Gold);
    EXPECT_EQ(TierOf("Ruby League"), Tier::Ruby);
    EXPECT_EQ(TierOf("Platinum League"), std::nullopt);
    EXPECT_EQ(TierOf(""), std::nullopt);
    EXPECT_EQ(MedalAsset(Tier::Silver), "medals/silver.png");
}

TEST(StandingsRules, ArchiveMonthStopsAtItsFirstEmptyLeague) {
    EXPECT_EQ(ArchiveLeaguesShown({true, true, false, true, true}), 2u);
    EXPECT_EQ(ArchiveLeaguesShown({false, true, true, true, true}), 0u);
    EXPECT_EQ(ArchiveLeaguesShown({true, true, true, true, true, true}), 5u);
    EXPECT_EQ(ArchiveLeaguesShown({true, true, true}), 3u);  // fewer than five, all with players
    EXPECT_EQ(ArchiveLeaguesShown({}), 0u);
}

TEST(StandingsRules, BrandsFillRowsTwoAtATime) {
    EXPECT_EQ(BrandRows(0), 0u);
    EXPECT_EQ(BrandRows(3), 2u);
    EXPECT_EQ(BrandRows(4), 2u);
    EXPECT_EQ(BrandSlot(0), (std::pair<std::size_t, int>{0, 0}));
    EXPECT_EQ(BrandSlot(1), (std::pair<std::size_t, int>{0, 1}));
    EXPECT_EQ(BrandSlot(2), (std::pair<std::size_t, int>{1, 0}));
}

TEST(StandingsRules, OwnRowIsHighlightedOnlyWhenShown) {
    EXPECT_EQ(HighlightedRow(3, 10), 2u);
    EXPECT_EQ(HighlightedRow(10, 10), 9u);
    EXPECT_EQ(HighlightedRow(11, 20), std::nullopt);
    EXPECT_EQ(HighlightedRow(0, 10), std::nullopt);
    EXPECT_EQ(HighlightedRow(-1, 10), std::nullopt);
    EXPECT_EQ(HighlightedRow(4, 3), std::nullopt);  // fewer top players than the rank
}

}  // namespace
}  // namespace game::standings
