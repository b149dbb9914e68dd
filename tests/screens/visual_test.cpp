// The four standings screens drawn in a real window with the local server's data: each saved as
// a screenshot in build/screenshots/ and checked for its tier colours, highlights and content.
#include <SDL.h>

#include <filesystem>
#include <memory>
#include <string>

#include "engine/sdl/window.h"
#include "game/backend/AuthSession.h"
#include "game/backend/UserProfileManager.h"
#include "game/screens/ArchiveManager.h"
#include "game/screens/BrandListManager.h"
#include "game/screens/BrandListScreen.h"
#include "game/screens/LeaderBoardManager.h"
#include "game/screens/LeaderboardScreen.h"
#include "game/screens/LeagueManager.h"
#include "game/screens/LeagueScreens.h"
#include "game/screens/PlayerLeagueItem.h"
#include "game/shell/UIManager.h"
#include "standings_fixture.h"
#include "tests/window/png_check.h"

namespace standingstest {
namespace {

class VisualTest : public StandingsTest {
  protected:
    void SetUp() override {
        StandingsTest::SetUp();
        if (IsSkipped())
            return;
        window = std::make_unique<engine::sdl::Window>(
            *eng, engine::sdl::WindowOptions{"standings", 540, 960, false});
        ASSERT_TRUE(window->ok());
    }
    void TearDown() override {
        window.reset();
        StandingsTest::TearDown();
    }

    // Draws a few frames and saves the canvas; gives the file's path.
    std::string Shot(const std::string& name) {
        Advance(0.5);
        std::filesystem::create_directories(DUELVANE_SCREENSHOTS);
        const std::string file = std::string(DUELVANE_SCREENSHOTS) + "/" + name;
        EXPECT_TRUE(window->save_screenshot(file));
        return file;
    }
    // The colour at the middle of an object's rectangle, offset by dx from its left edge.
    static SDL_Color At(const windowtest::Png& png, engine::Object* o, float dx = -1) {
        const engine::Rect r = o->canvas_rect();
        const int x = static_cast<int>(dx < 0 ? r.x + r.w / 2 : r.x + dx);
        return png.at(x, static_cast<int>(r.y + r.h / 2));
    }

    // Players of the group with a spread of records, for the tables.
    void SeedGroup(int scope, std::int64_t at = 0) {
        const int played[] = {12, 9, 14, 6, 10, 8, 11, 5, 7, 13};
        const int won[] = {9, 7, 6, 5, 5, 4, 4, 2, 2, 1};
        for (int i = 0; i < 10; ++i) {
            char employee[8];
            std::snprintf(employee, sizeof employee, "E%04d", 1001 + i);
            Report(employee, scope, played[i], won[i], 75, at);
        }
    }

    std::unique_ptr<engine::sdl::Window> window;
};

TEST_F(VisualTest, Leaderboard) {
    SeedGroup(4);
    eng->begin_build();
    auto* board = game::BuildLeaderBoardScreen(canvas);
    eng->end_build();
    windowtest::Png main(Shot("standings-leaderboard-scopes.png"));
    ASSERT_TRUE(main.ok());
    EXPECT_GT(main.distinct_colors(), 20u);

    ASSERT_TRUE(board->varnholt->press());
    ASSERT_TRUE(Settle());
    ASSERT_TRUE(board->leaderBoardListingScreen->active_self());
    ASSERT_EQ(board->leaderBoardList.size(), 10u);
    windowtest::Png list(Shot("standings-leaderboard.png"));
    ASSERT_TRUE(list.ok());
    // The leader's rank disc wears gold, the second's silver.
    EXPECT_TRUE(windowtest::near(At(list, &board->leaderBoardList[0]->rankBadge->object(), 10),
                                 0xFF, 0xD7, 0x00, 10));
    EXPECT_TRUE(windowtest::near(At(list, &board->leaderBoardList[1]->rankBadge->object(), 10),
                                 0xC0, 0xC0, 0xC0, 10));

    board->ShowBottomPanel();
    windowtest::Png menu(Shot("standings-leaderboard-sort.png"));
    ASSERT_TRUE(menu.ok());
    EXPECT_TRUE(windowtest::near(At(menu, board->sortByMenu.get(), 20), 0x18, 0x2A, 0x44, 10));
    board->SortByPlayed();
    Shot("standings-leaderboard-sorted.png");
}

TEST_F(VisualTest, League) {
    // Silver from 300 points: nine players with four to nine wins of 75, Mara third.
    const int wins[] = {7, 8, 6, 9, 5, 4, 4, 5, 6};
    for (int i = 0; i < 9; ++i) {
        char employee[8];
        std::snprintf(employee, sizeof employee, "E%04d", 1001 + i);
        Report(employee, 2 + i % 3, wins[i], wins[i], 75);
    }
    eng->begin_build();
    auto* league = game::BuildLeagueScreen(ui->leagueContainer.get(), canvas->find("Managers"));
    auto* profile = canvas->find("Managers")->add<game::UserProfileManager>();
    eng->end_build();
    game::AuthSession::ins().SetEmployeeId("E1001");
    game::LogData me;
    me.id = 101;
    profile->userDetail = me;
    league->LoadLeagueTable();
    ASSERT_TRUE(Settle());
    ASSERT_TRUE(ui->leagueContainer->active_self());
    EXPECT_EQ(league->medalType->text(), "Silver");
    EXPECT_EQ(league->userRank->text(), "3");
    windowtest::Png png(Shot("standings-league.png"));
    ASSERT_TRUE(png.ok());
    std::vector<game::PlayerLeagueItem*> rows;
    league->listParent->get_all_in_children<game::PlayerLeagueItem>(rows);
    ASSERT_EQ(rows.size(), 9u);
    // The own row in the warm highlight; the others on the dark panel.
    EXPECT_TRUE(windowtest::near(At(png, &rows[2]->object(), 700), 0xFF, 0xC0, 0x4C, 10));
    EXPECT_TRUE(windowtest::near(At(png, &rows[1]->object(), 700), 0x18, 0x2A, 0x44, 10));
    // The tier's name in its colour above the medal.
    EXPECT_GT(png.distinct_colors(), 40u);
}

// A month nobody has played yet: the league and the archive say so instead of staying blank.
TEST_F(VisualTest, EmptyLeagueAndArchive) {
    eng->begin_build();
    auto* league = game::BuildLeagueScreen(ui->leagueContainer.get(), canvas->find("Managers"));
    auto* archive = game::BuildArchiveScreen(ui->archiveContainer.get(), canvas->find("Managers"));
    auto* profile = canvas->find("Managers")->add<game::UserProfileManager>();
    eng->end_build();
    game::AuthSession::ins().SetEmployeeId("E1001");
    game::LogData me;
    me.id = 101;
    profile->userDetail = me;
    league->LoadLeagueTable();
    ASSERT_TRUE(Settle());
    ASSERT_TRUE(league->emptyNotice->active_self());
    Shot("standings-league-empty.png");
    ui->ShowHideLeague(false);
    archive->LoadArchiveLeague();
    ASSERT_TRUE(Settle());
    ASSERT_TRUE(archive->emptyNotice->active_self());
    windowtest::Png png(Shot("standings-archive-empty.png"));
    ASSERT_TRUE(png.ok());
    EXPECT_GT(png.distinct_colors(), 20u);
}

TEST_F(VisualTest, Archive) {
    SeedGroup(4, MonthsAgo(1));
    Report("E1011", 3, 12, 12, 75, MonthsAgo(2));
    Report("E1012", 2, 3, 3, 75, MonthsAgo(2));
    Report("E1013", 4, 25, 25, 75, MonthsAgo(3));
    eng->begin_build();
    auto* archive = game::BuildArchiveScreen(ui->archiveContainer.get(), canvas->find("Managers"));
    eng->end_build();
    archive->LoadArchiveLeague();
    ASSERT_TRUE(Settle());
    windowtest::Png png(Shot("standings-archive.png"));
    ASSERT_TRUE(png.ok());
    engine::Object* firstBlock = archive->contentParent->child(1);
    ASSERT_NE(firstBlock, nullptr);
    EXPECT_TRUE(
        windowtest::near(At(png, firstBlock->find("LeagueTypeBG"), 600), 0xCD, 0x7F, 0x32, 10))
        << "the bronze band";
    EXPECT_GT(png.distinct_colors(), 40u);
}

TEST_F(VisualTest, BrandList) {
    eng->begin_build();
    auto* brands = game::BuildBrandListScreen(ui->brandLogoListContainer.get());
    eng->end_build();
    ui->ShowHideBrandList(true);
    eng->run_frame(1.0 / 60);
    ASSERT_TRUE(Settle());
    // The logos arrive one download after the other.
    ASSERT_TRUE(Pump([&] {
        int shown = 0;
        for (const auto& row : brands->brandList)
            for (const auto& logo : row->brandLogo)
                shown += logo->logoContainer->object().active_self() ? 1 : 0;
        return shown == 5;
    }));
    windowtest::Png png(Shot("standings-brands.png"));
    ASSERT_TRUE(png.ok());
    ASSERT_EQ(brands->brandList.size(), 3u);
    // White tiles with the logos on them.
    engine::Object* tile = &brands->brandList[0]->brandLogo[0]->object();
    EXPECT_TRUE(windowtest::near(At(png, tile, 12), 0xFF, 0xFF, 0xFF, 4));
    EXPECT_GT(png.distinct_colors(), 40u);
}

}  // namespace
}  // namespace standingstest
