// The leaderboard screen against the real server: ranks and half-to-even shares worked out on the
// device, the four stable sorts and their restacking, the sort menu, scope changes and failures.
#include <algorithm>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/driver.h"
#include "engine/input.h"
#include "engine/ui.h"
#include "game/backend/APIManager.h"
#include "game/backend/AuthSession.h"
#include "game/backend/UserProfileManager.h"
#include "game/screens/LeaderBoardManager.h"
#include "game/screens/LeaderboardScreen.h"
#include "standings_fixture.h"

namespace standingstest {
namespace {

struct Shown {
    std::string rank, name, played, won, share;
    friend bool operator==(const Shown&, const Shown&) = default;
};

std::ostream& operator<<(std::ostream& os, const Shown& s) {
    return os << s.rank << " " << s.name << " " << s.played << " " << s.won << " " << s.share;
}

class LeaderboardTest : public StandingsTest {
  protected:
    void SetUp() override {
        StandingsTest::SetUp();
        if (IsSkipped())
            return;
        eng->begin_build();
        board = game::BuildLeaderBoardScreen(canvas);
        eng->end_build();
    }

    // The rows as the screen stacks them, top first.
    std::vector<Shown> Rows() {
        std::vector<Shown> out;
        for (engine::Object* o : board->leaderBoardContentParent->children()) {
            if (o->is_destroyed())
                continue;
            auto* v = o->get<game::PlayerValue>();
            out.push_back({v->rankText->text(), v->nameText->text(), v->playedText->text(),
                           v->wonText->text(), v->percentageText->text()});
        }
        return out;
    }
    std::vector<std::string> Names() {
        std::vector<std::string> out;
        for (const Shown& s : Rows())
            out.push_back(s.name);
        return out;
    }
    bool Listing() { return board->leaderBoardListingScreen->active_self(); }
    void Load(engine::Ref<engine::Button> scope) {
        ASSERT_TRUE(scope->press());
        ASSERT_TRUE(Pump([&] { return Listing() && api->RequestsInFlight() == 0; }));
    }
    engine::Vec2 MenuPosition() { return board->sortByMenu->anchored_position(); }

    // Opens the sort menu, sorts, and checks the order, the stacking and the menu closing.
    void SortTo(void (game::LeaderBoardManager::*sort)(), const std::vector<std::string>& order) {
        board->ShowBottomPanel();
        Advance(0.4);
        EXPECT_EQ(MenuPosition().y, 0);
        (board->*sort)();
        EXPECT_EQ(Names(), order);
        ASSERT_EQ(board->leaderBoardList.size(), order.size());
        for (std::size_t i = 0; i < order.size(); ++i)
            EXPECT_EQ(board->leaderBoardList[i]->object().sibling_index(), static_cast<int>(i));
        Advance(0.4);
        EXPECT_EQ(MenuPosition().y, -341) << "a sort closes the menu";
    }

    game::LeaderBoardManager* board = nullptr;
};

TEST_F(LeaderboardTest, RanksSharesAndEverySortInOrderAndStable) {
    Report("E1001", 4, 8, 5, 75);  // Mara Lindqvist, 62.5: rounds down to 62
    Report("E1002", 4, 8, 7, 75);  // Tobias Renner, 87.5: rounds up to 88
    Report("E1003", 4, 7, 5, 75);  // Ines Carvalho, 71.4
    Report("E1004", 4, 7, 5, 75);  // Jonah Whitfield, 71.4, listed after Ines by the server
    Report("E1006", 4, 4, 2, 25);  // Lukas Brandt, 50
    Report("E1005", 1, 3, 3, 0);   // another scope: not in this list

    Load(board->varnholt);
    EXPECT_EQ(board->scopeTitle->text(), "Varnholt group");
    EXPECT_FALSE(board->leaderBoardScreenMain->active_self());
    const std::vector<Shown> ranked = {
        {"1", "Tobias Renner", "8", "7", "88"},   {"2", "Ines Carvalho", "7", "5", "71"},
        {"3", "Jonah Whitfield", "7", "5", "71"}, {"4", "Mara Lindqvist", "8", "5", "62"},
        {"5", "Lukas Brandt", "4", "2", "50"},
    };
    EXPECT_EQ(Rows(), ranked);
    EXPECT_FALSE(board->emptyNotice->active_self());

    // Each sort starts from the order the one before left: equal played counts stay in rank
    // order, then equal won counts stay in that played order.
    const std::string tobias = "Tobias Renner", mara = "Mara Lindqvist", ines = "Ines Carvalho",
                      jonah = "Jonah Whitfield", lukas = "Lukas Brandt";
    SortTo(&game::LeaderBoardManager::SortByPlayed, {tobias, mara, ines, jonah, lukas});
    SortTo(&game::LeaderBoardManager::SortByGamesWon, {tobias, mara, ines, jonah, lukas});
    SortTo(&game::LeaderBoardManager::SortByWinPercentage, {tobias, ines, jonah, mara, lukas});
    SortTo(&game::LeaderBoardManager::SortByGamesWon, {tobias, ines, jonah, mara, lukas});
    SortTo(&game::LeaderBoardManager::SortByRank, {tobias, ines, jonah, mara, lukas});
    EXPECT_EQ(Rows(), ranked);
}

TEST_F(LeaderboardTest, SortByButtonSlidesTheMenuUpAndBackLeadsToTheScopes) {
    Report("E1001", 2, 2, 1, 75);
    Load(board->dealership);
    EXPECT_EQ(MenuPosition().y, -341);
    ASSERT_TRUE(board->sortByButton->press());
    Advance(0.15);
    EXPECT_GT(MenuPosition().y, -341);
    EXPECT_LT(MenuPosition().y, 0);
    Advance(0.2);
    EXPECT_EQ(MenuPosition().y, 0);
    EXPECT_TRUE(board->sortByMenu->active_self()) << "the menu only moves, it never hides";

    board->DisplayMainLeaderBoard();
    EXPECT_TRUE(board->leaderBoardScreenMain->active_self());
    EXPECT_FALSE(Listing());
    EXPECT_EQ(Rows().size(), 1u) << "rows stay until the next scope load";
}

TEST_F(LeaderboardTest, ATapBesideTheOpenMenuOrOnSortClosesItAndTheSortInForceIsMarked) {
    Report("E1001", 2, 2, 1, 75);
    Load(board->dealership);
    auto tap = [&](engine::Vec2 at) {
        eng->input().pointer_down(at);
        eng->input().pointer_up(at);
        Advance(0.4);
    };
    const engine::Vec2 sort = board->sortByButton->object().canvas_rect().center();
    const engine::Vec2 firstRow = board->leaderBoardList[0]->object().canvas_rect().center();
    for (engine::Vec2 at : {sort, firstRow}) {
        tap(sort);
        ASSERT_EQ(MenuPosition().y, 0) << "Sort opens the menu";
        tap(at);
        EXPECT_EQ(MenuPosition().y, -341) << "a tap outside the menu closes it";
    }
    // The heading of the column the rows are sorted by is marked, and only that one.
    auto marked = [&] {
        std::vector<std::string> out;
        for (const auto& head : board->sortColumnHeads)
            if (head->color == board->sortColumnColors[1])
                out.push_back(head->text());
        return out;
    };
    EXPECT_EQ(marked(), (std::vector<std::string>{"#"}));
    board->SortByPlayed();
    EXPECT_EQ(marked(), (std::vector<std::string>{"PLAYED"}));
    board->SortByWinPercentage();
    EXPECT_EQ(marked(), (std::vector<std::string>{"WIN %"}));
}

TEST_F(LeaderboardTest, AnotherScopeClearsTheRowsAtOnceAndAnEmptyScopeOpensAnEmptyList) {
    Report("E1001", 3, 3, 2, 75);
    Report("E1002", 3, 1, 0, 75);
    Load(board->brand);
    ASSERT_EQ(Rows().size(), 2u);
    std::vector<engine::ObjectRef> old;
    for (const auto& r : board->leaderBoardList)
        old.push_back(&r->object());

    board->DisplayMainLeaderBoard();
    ASSERT_TRUE(board->soloPlay->press());
    EXPECT_TRUE(board->leaderBoardList.empty());
    eng->run_frame(1.0 / 60);
    for (const auto& o : old)
        EXPECT_FALSE(o) << "the old rows are gone from the moment of the request";
    ASSERT_TRUE(Settle());
    EXPECT_TRUE(Listing());
    EXPECT_TRUE(Rows().empty());
    EXPECT_TRUE(board->emptyNotice->active_self());
    EXPECT_EQ(board->scopeTitle->text(), "Solo play");
}

TEST_F(LeaderboardTest, EachBoardSaysWhoseItIsAndTheBrandBoardNamesTheBrands) {
    auto* profile = canvas->find("Managers")->add<game::UserProfileManager>();
    game::LogData me;
    me.organization.title = "Harbourside Motors";
    profile->userDetail = me;
    game::AuthSession::ins().SetDealershipBrands({"Voltara", "Corvane"});
    const std::pair<int, const char*> cases[] = {{1, "Duels against the computer"},
                                                 {2, "Colleagues at Harbourside Motors"},
                                                 {3, "Dealers of Voltara and Corvane"},
                                                 {4, "Everyone in the group"}};
    for (const auto& [scope, says] : cases) {
        board->LoadLeatherboard(scope);
        EXPECT_EQ(board->scopeSubtitle->text(), says) << scope;
        ASSERT_TRUE(Settle());
    }
    game::AuthSession::ins().SetDealershipBrands({});
    board->LoadLeatherboard(3);
    EXPECT_EQ(board->scopeSubtitle->text(), "Dealers of the brands you sell");
    ASSERT_TRUE(Settle());
}

TEST_F(LeaderboardTest, FailedReplyKeepsTheMainViewAndLeavesTheListEmpty) {
    Report("E1001", 4, 1, 1, 75);
    Load(board->varnholt);
    board->DisplayMainLeaderBoard();
    server->stop();
    ASSERT_TRUE(board->varnholt->press());
    ASSERT_TRUE(Settle());
    EXPECT_TRUE(board->leaderBoardScreenMain->active_self());
    EXPECT_FALSE(Listing());
    EXPECT_TRUE(board->leaderBoardList.empty());
    EXPECT_NE(std::find(logLines.begin(), logLines.end(), "Failed LeaderboardLoaded"),
              logLines.end());
    EXPECT_FALSE(loading->active_self()) << "the pipeline hides the loading overlay";
}

// Through the automation driver, as a user's presses reach the controls: the sort menu's choices
// reorder the rows, close the menu and mark the current sort; Back returns to the scopes; and
// the listing shown again after a match counts that match.
TEST_F(LeaderboardTest, TheControlsWorkWhenPressedAndTheListingRefreshesWhenShownAgain) {
    Report("E1001", 4, 8, 5, 75);  // Mara Lindqvist: 8 played, 5 won
    Report("E1002", 4, 3, 3, 75);  // Tobias Renner: 3 played, 3 won
    engine::Driver driver(*eng);
    auto press = [&](const std::string& path) {
        const nlohmann::json a = nlohmann::json::parse(
            driver.handle_line(nlohmann::json{{"cmd", "press"}, {"path", path}}.dump()));
        EXPECT_EQ(a["ok"], true) << path << ": " << a.dump();
    };
    const std::string screen = "Canvas/LeaderBoardScreen/";
    const std::string listing = screen + "LeaderBoardListingScreen/";
    press(screen + "LeaderBoardScreenMain/Varnholt");
    ASSERT_TRUE(Pump([&] { return Listing() && api->RequestsInFlight() == 0; }));
    EXPECT_EQ(Names(), (std::vector<std::string>{"Tobias Renner", "Mara Lindqvist"}));

    press(listing + "SortButton/SortByButton");
    Advance(0.4);
    EXPECT_EQ(MenuPosition().y, 0);
    EXPECT_TRUE(eng->find(listing + "SortByMenu/SortByRank/Current")->active_self());
    press(listing + "SortByMenu/SortByPlayed");
    EXPECT_EQ(Names(), (std::vector<std::string>{"Mara Lindqvist", "Tobias Renner"}));
    Advance(0.4);
    EXPECT_EQ(MenuPosition().y, -341) << "a choice closes the menu";
    EXPECT_TRUE(eng->find(listing + "SortByMenu/SortByPlayed/Current")->active_self());
    EXPECT_FALSE(eng->find(listing + "SortByMenu/SortByRank/Current")->active_self());

    // Leaving the screen and coming back after a match: the scope loads afresh, in the sort the
    // user chose.
    board->object().set_active(false);
    Report("E1002", 4, 7, 7, 75);  // Tobias now 10 played
    board->object().set_active(true);
    ASSERT_TRUE(Settle());
    EXPECT_EQ(Names(), (std::vector<std::string>{"Tobias Renner", "Mara Lindqvist"}));
    EXPECT_EQ(Rows()[0].played, "10");

    press(listing + "Back");
    EXPECT_TRUE(board->leaderBoardScreenMain->active_self());
    EXPECT_FALSE(Listing());
}

}  // namespace
}  // namespace standingstest
