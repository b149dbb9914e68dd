// The league archive against the real server: three months laid out in order, each cut at its
// first league without players, an empty month skipped with its heading, tier names and colours,
// rows with organisations as received, and failures.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/input.h"
#include "engine/math.h"
#include "game/backend/APIManager.h"
#include "game/screens/ArchiveManager.h"
#include "game/screens/LeagueElementArchive.h"
#include "game/screens/LeagueScreens.h"
#include "game/screens/PlayerLeagueItem.h"
#include "game/shell/UIManager.h"
#include "standings_fixture.h"

namespace standingstest {
namespace {

class ArchiveTest : public StandingsTest {
  protected:
    void SetUp() override {
        StandingsTest::SetUp();
        if (IsSkipped())
            return;
        eng->begin_build();
        archive = game::BuildArchiveScreen(ui->archiveContainer.get(), canvas->find("Managers"));
        eng->end_build();
    }

    // The list as text, one line per heading, block and row, in stacking order.
    std::vector<std::string> Lines() {
        std::vector<std::string> out;
        for (engine::Object* o : archive->contentParent->children()) {
            if (o->is_destroyed())
                continue;
            if (auto* block = o->get<game::LeagueElementArchive>()) {
                out.push_back("[" + block->leagueType->text() + " " +
                              engine::to_html_color(block->leagueTypeBG->color) + "]");
                for (engine::Object* r : block->playerItemParent->children()) {
                    auto* row = r->get<game::PlayerLeagueItem>();
                    out.push_back(row->rankText->text() + " " + row->userNameText->text() + " / " +
                                  row->orgText->text() + " " + row->pointsText->text());
                }
            } else {
                out.push_back(o->child(0)->get<engine::Text>()->text());
            }
        }
        return out;
    }

    void Load() {
        archive->LoadArchiveLeague();
        ASSERT_TRUE(Settle());
    }

    game::ArchiveManager* archive = nullptr;
};

TEST_F(ArchiveTest, MonthsInOrderEachCutAtItsFirstEmptyLeagueAndAnEmptyMonthSkipped) {
    Report("E1002", 4, 11, 11, 75, MonthsAgo(1));  // Tobias: 825, Gold
    Report("E1001", 2, 5, 5, 75, MonthsAgo(1));    // Mara: 375, Silver
    Report("E1009", 3, 3, 3, 75, MonthsAgo(1));    // Kwame: 225, Bronze
    Report("E1003", 4, 1, 1, 75, MonthsAgo(1));    // Ines: 75, Bronze
    Report("E1004", 4, 1, 1, 25, MonthsAgo(3));    // Jonah: 25, Bronze, three months back
    Report("E1005", 4, 40, 40, 75);                // this month: not in the archive
    Load();

    EXPECT_TRUE(ui->archiveContainer->active_self());
    const std::vector<std::string> expected = {
        FirstDayMonthsAgo(1) + " - " + LastDayMonthsAgo(1),
        "[Bronze #CD7F32]",
        "1 Kwame Mensah / Harbourside Motors 225",
        "2 Ines Carvalho / Riverbend Cars 75",
        "[Silver #C0C0C0]",
        "1 Mara Lindqvist / Harbourside Motors 375",
        "[Gold #FFD700]",
        "1 Tobias Renner / Northgate Auto House 825",
        // Diamond, the fourth league, has no players: the month stops there. The month before
        // has no players at all and shows nothing, not even its heading.
        FirstDayMonthsAgo(3) + " - " + LastDayMonthsAgo(3),
        "[Bronze #CD7F32]",
        "1 Jonah Whitfield / Westfield EV Centre 25",
    };
    EXPECT_EQ(Lines(), expected);
    EXPECT_FALSE(loading->active_self());

    // Loading again rebuilds the list rather than adding to it.
    Load();
    EXPECT_EQ(Lines(), expected);
}

TEST_F(ArchiveTest, ALongArchiveScrollsWithTheFinger) {
    for (int i = 1; i <= 14; ++i) {
        char employee[8];
        std::snprintf(employee, sizeof employee, "E%04d", 1000 + i);
        Report(employee, 4, i, i, 75, MonthsAgo(1));
    }
    Load();
    Advance(0.1);
    engine::Object* content = archive->contentParent.get();
    ASSERT_GT(content->size().y, content->parent()->size().y);
    const engine::Rect before = content->canvas_rect();
    eng->input().pointer_down({540, 1600});
    for (int i = 1; i <= 10; ++i) {
        eng->input().pointer_move({540, 1600.f - 40 * i});
        eng->run_frame(1.0 / 60);
    }
    eng->input().pointer_up({540, 1200});
    Advance(1);
    EXPECT_LT(content->canvas_rect().y, before.y - 300) << "the rows moved up with the finger";
}

TEST_F(ArchiveTest, TierNamesAndColoursFollowTheFirstWordInAnyCase) {
    eng->begin_build();
    engine::Object* o = eng->instantiate(game::ArchiveElementTemplate(), canvas);
    eng->end_build();
    auto* block = o->get<game::LeagueElementArchive>();
    const engine::Color templateColour = block->col;
    struct Case {
        const char* league;
        const char* shown;
        const char* colour;
    };
    const Case cases[] = {
        {"GOLD", "Gold", "#FFD700"},
        {"  diamond league ", "Diamond", "#35B2F1"},
        {"Ruby League", "Ruby", "#F13D35"},
    };
    for (const Case& c : cases) {
        block->col = templateColour;
        block->InitValues(c.league);
        EXPECT_EQ(block->leagueType->text(), c.shown);
        EXPECT_EQ(engine::to_html_color(block->leagueTypeBG->color), c.colour) << c.league;
    }
    // Another word keeps the text and paints the band in the block's current colour.
    block->InitValues("Platinum League");
    EXPECT_EQ(block->leagueType->text(), "Ruby");
    EXPECT_EQ(engine::to_html_color(block->leagueTypeBG->color), "#F13D35");
}

TEST_F(ArchiveTest, FailedReplyShowsTheArchiveEmpty) {
    Report("E1001", 4, 1, 1, 75, MonthsAgo(2));
    Load();
    ASSERT_FALSE(Lines().empty());
    ui->ShowHideArchive(false);
    server->stop();
    Load();
    eng->run_frame(1.0 / 60);
    EXPECT_TRUE(ui->archiveContainer->active_self()) << "shown whatever the reply holds";
    EXPECT_TRUE(Lines().empty());
    EXPECT_NE(std::find(logLines.begin(), logLines.end(), "Failed LeaderboardLoaded"),
              logLines.end());
}

}  // namespace
}  // namespace standingstest
