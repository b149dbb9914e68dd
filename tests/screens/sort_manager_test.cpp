// SortManager, the stand-alone twin of the leaderboard's sorts: its own rows, the same keys,
// directions and stability, restacked under their parent.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/engine.h"
#include "game/screens/PlayerValue.h"
#include "game/screens/SortManager.h"

namespace {

// Fills a SortManager with four rows under one list object, runs its four sorts in turn and checks
// the order of the list's children after each. Rows must be both children of the list and entries
// of mylist.
TEST(SortManager, SortsItsOwnRowsStablyAndRestacksThem) {
    engine::Engine eng;
    engine::Object* list = eng.create("List");
    auto* sorter = eng.create("Sorter")->add<game::SortManager>();
    EXPECT_TRUE(sorter->mylist.empty());
    struct Values {
        const char* name;
        int rank;
        float played, won, share;
    };
    // Two pairs tie on games played: c and b on 10, a and d on 4. Keeping insertion order within
    // each pair gives "cbad".
    const Values values[] = {
        {"c", 3, 10, 5, 50}, {"a", 1, 4, 4, 100}, {"b", 2, 10, 8, 80}, {"d", 4, 4, 2, 50}};
    for (const Values& v : values) {
        auto* row = eng.create(v.name, list)->add<game::PlayerValue>();
        row->rankValue = v.rank;
        row->playedValue = v.played;
        row->wonValue = v.won;
        row->percentageValue = v.share;
        sorter->mylist.push_back(row);
    }
    // Reads the children, not mylist, so it proves the restacking.
    const auto stacked = [&] {
        std::string out;
        for (engine::Object* o : list->children())
            out += o->name();
        return out;
    };
    sorter->SortByPlayed();
    EXPECT_EQ(stacked(), "cbad") << "equal counts keep the list's order";
    sorter->SortByGamesWon();
    EXPECT_EQ(stacked(), "bcad");
    sorter->SortByRank();
    EXPECT_EQ(stacked(), "abcd");
    sorter->SortByWinPercentage();
    EXPECT_EQ(stacked(), "abcd") << "c and d share 50 and keep their order";
}

}  // namespace
