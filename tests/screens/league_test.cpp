// The current league against the real server: header, medal, reset date, the top players with
// organisations in capitals, the user's own row marked, short tables and failures.
#include <algorithm>
#include <string>
#include <vector>

#include "engine/math.h"
#include "game/backend/APIManager.h"
#include "game/backend/AuthSession.h"
#include "game/backend/UserProfileManager.h"
#include "game/screens/ArchiveManager.h"
#include "game/screens/LeagueManager.h"
#include "game/screens/LeagueScreens.h"
#include "game/screens/PlayerLeagueItem.h"
#include "game/screens/StandingsLook.h"
#include "game/screens/StandingsScreens.h"
#include "game/shell/UIManager.h"
#include "standings_fixture.h"

namespace standingstest {
namespace {

// Drives the league screen against a real server process and checks the text, pictures and colours
// it ends up with. Most tests seed matches through Report, set the user with SignInAs and request
// the table, then wait for the pipeline to go quiet before reading anything. Items collects the
// live row components under the list parent, and Rows and Marked both read through it, so
// expectations are compared with what the widgets hold rather than with the reply. The fixture's
// SetUp must have built the engine and server before the screens are added.
struct Row {
    std::string rank, name, org, points;
    friend bool operator==(const Row&, const Row&) = default;
};
// GoogleTest prints a Row through this operator when a comparison fails, which makes a wrong table
// readable.
std::ostream& operator<<(std::ostream& os, const Row& r) {
    return os << r.rank << " " << r.name << " / " << r.org << " " << r.points;
}

class LeagueTest : public StandingsTest {
  protected:
    void SetUp() override {
        StandingsTest::SetUp();
        // GTEST_SKIP in the base SetUp returns from that function only, so without this check the
        // build below would use a null eng, ui and canvas.
        if (IsSkipped())
            return;
        eng->begin_build();
        league = game::BuildLeagueScreen(ui->leagueContainer.get(), canvas->find("Managers"));
        archive = game::BuildArchiveScreen(ui->archiveContainer.get(), canvas->find("Managers"));
        profile = canvas->find("Managers")->add<game::UserProfileManager>();
        eng->end_build();
    }

    // Signs the client in as an employee, as the launch hand-off would.
    void SignInAs(const std::string& employee, std::int64_t id) {
        // The id has to match the one Report derives from the employee number: E1001 gives 100 +
        // 1001 % 1000 = 101.
        game::AuthSession::ins().SetEmployeeId(employee);
        game::LogData me;
        me.id = id;
        profile->userDetail = me;
    }

    void Load() {
        league->LoadLeagueTable();
        // A failed assertion here leaves this helper only; the calling test goes on to its own
        // checks.
        ASSERT_TRUE(Settle());
    }

    std::vector<game::PlayerLeagueItem*> Items() {
        std::vector<game::PlayerLeagueItem*> out;
        // Children already marked destroyed are skipped, so rows cleared by a reload are not
        // counted beside their replacements.
        for (engine::Object* o : league->listParent->children())
            if (!o->is_destroyed())
                out.push_back(o->get<game::PlayerLeagueItem>());
        return out;
    }
    // Keeps the order of the children, so comparing with an expected list checks the ranking as
    // well as the texts.
    std::vector<Row> Rows() {
        std::vector<Row> out;
        for (auto* i : Items())
            out.push_back({i->rankText->text(), i->userNameText->text(), i->orgText->text(),
                           i->pointsText->text()});
        return out;
    }
    // The rows whose background carries the own-row colour.
    std::vector<std::size_t> Marked() {
        std::vector<std::size_t> out;
        const auto items = Items();
        // Positions count from zero: the player ranked 2 is reported as 1.
        for (std::size_t i = 0; i < items.size(); ++i)
            if (engine::to_html_color(items[i]->object().get<engine::Image>()->color) == "#FFC04C")
                out.push_back(i);
        return out;
    }

    // Plain pointers to components on the engine's objects; they must not be used once TearDown
    // has reset eng.
    game::LeagueManager* league = nullptr;
    game::ArchiveManager* archive = nullptr;
    game::UserProfileManager* profile = nullptr;
};

TEST_F(LeagueTest, HeaderMedalResetDateTopPlayersAndTheOwnRowMarked) {
    // Each call wins every match it starts, so points are wins times score: 5 × 75 = 375. The
    // scopes differ between players, yet the Silver ones share one table.
    Report("E1001", 4, 5, 5, 75);  // Mara: 375 points, Silver
    Report("E1002", 2, 6, 6, 75);  // Tobias: 450, Silver
    Report("E1003", 3, 4, 4, 75);  // Ines: 300, Silver
    Report("E1004", 4, 2, 2, 75);  // Jonah: 150, Bronze
    Report("E1005", 1, 9, 9, 0);   // Priya: solo wins earn no points
    SignInAs("E1001", 101);
    Load();

    EXPECT_TRUE(ui->leagueContainer->active_self());
    EXPECT_EQ(league->medalType->text(), "Silver");
    EXPECT_EQ(league->medalIcon->picture, league->medalIconSilver);
    EXPECT_EQ(league->userName->text(), "Mara Lindqvist");
    // The rank counts within the tier: only Tobias, with 450, is ahead of 375.
    EXPECT_EQ(league->userRank->text(), "2");
    EXPECT_EQ(league->userPoints->text(), "375");
    // Zero months back is the current month, so the header must show this month's last day in UTC.
    EXPECT_EQ(league->leagueResetDate->text(), LastDayMonthsAgo(0));
    // Three players in the tier: the table shows those three of its ten rows.
    const std::vector<Row> expected = {
        {"1", "Tobias Renner", "NORTHGATE AUTO HOUSE", "450"},
        {"2", "Mara Lindqvist", "HARBOURSIDE MOTORS", "375"},
        {"3", "Ines Carvalho", "RIVERBEND CARS", "300"},
    };
    EXPECT_EQ(Rows(), expected);
    EXPECT_EQ(Marked(), std::vector<std::size_t>{1});
    EXPECT_FALSE(loading->active_self());

    // Loading again replaces the rows rather than adding to them, also after the league was
    // closed.
    ui->ShowHideLeague(false);
    Load();
    EXPECT_EQ(Rows(), expected);
    EXPECT_TRUE(ui->leagueContainer->active_self());
}

TEST_F(LeagueTest, OrganisationsAreInCapitalsLetterByLetter) {
    Report("E1021", 4, 3, 3, 75);  // Åsa Öberg of Müller Autohaus
    SignInAs("E1021", 121);
    Load();
    EXPECT_EQ(Rows(),
              (std::vector<Row>{{"1", "\u00c5sa \u00d6berg", "M\u00dcLLER AUTOHAUS", "225"}}));
    EXPECT_EQ(league->userName->text(), "\u00c5sa \u00d6berg");
}

TEST_F(LeagueTest, MenuControlsOpenTheLeagueAndItsButtonTheArchiveWhileBothStartHidden) {
    Report("E1001", 4, 2, 2, 75);
    // Dated last month, so this win reaches the archive but not the current table, which has one
    // row below.
    Report("E1002", 4, 1, 1, 75, MonthsAgo(1));
    SignInAs("E1001", 101);
    ASSERT_FALSE(ui->leagueContainer->active_self());
    game::OpenLeague();
    ASSERT_TRUE(Settle());
    EXPECT_TRUE(ui->leagueContainer->active_self());
    EXPECT_EQ(Rows().size(), 1u);
    auto* past = ui->leagueContainer->find("LeagueScreen/PastLeagues")->get<engine::Button>();
    ASSERT_TRUE(past->press());
    // The button starts the archive's own request, so the test has to wait a second time.
    ASSERT_TRUE(Settle());
    EXPECT_TRUE(ui->archiveContainer->active_self());
    EXPECT_EQ(archive->contentParent->child_count(), 2u) << "last month's heading and its Bronze";
}

// Rank 2 would be row index 1, but the table holds a single row, so no row may take the colour.
TEST_F(LeagueTest, RankPastTheShownRowsMarksNothing) {
    Report("E1004", 4, 2, 2, 75);  // Jonah: 150, Bronze, first of the tier
    SignInAs("E1005", 105);        // Priya has no points: ranked after Jonah, not shown
    Load();
    EXPECT_EQ(league->medalType->text(), "Bronze");
    EXPECT_EQ(league->userRank->text(), "2");
    EXPECT_EQ(league->userPoints->text(), "0");
    ASSERT_EQ(Rows().size(), 1u);
    EXPECT_TRUE(Marked().empty());
}

TEST_F(LeagueTest, AnEmptyTableRanksNobody) {
    SignInAs("E1005", 105);  // nobody has points this month, Priya neither
    Load();
    EXPECT_TRUE(Rows().empty());
    EXPECT_EQ(league->userRank->text(), "\u2013") << "not rank 1 beside \"No players yet\"";
    EXPECT_EQ(league->userPoints->text(), "0");
    EXPECT_TRUE(league->emptyNotice->active_self());
}

// Calls InitValues directly, with no request, so the test chooses the exact spelling of name and
// medal.
TEST_F(LeagueTest, HeaderShowsTheFirstWordAsWrittenAndMatchesTheMedalInAnyCase) {
    struct Case {
        const char* medalType;
        const char* shown;
        // A pointer to member lets each case name the manager's picture field it expects;
        // league->*c.picture reads it.
        engine::PictureRef game::LeagueManager::*picture;
    };
    const Case cases[] = {
        {"  Diamond  ", "Diamond", &game::LeagueManager::medalIconDiamond},
        {"DIAMOND League", "DIAMOND", &game::LeagueManager::medalIconDiamond},
        {"ruby", "ruby", &game::LeagueManager::medalIconRuby},
        {"Gold League", "Gold", &game::LeagueManager::medalIconGold},
    };
    for (const Case& c : cases) {
        league->InitValues("  Dr  Elena  ", c.medalType, "4", "90");
        EXPECT_EQ(league->medalType->text(), c.shown);
        EXPECT_EQ(league->medalIcon->picture, league->*c.picture) << c.medalType;
        EXPECT_EQ(league->userName->text(), "  Dr  Elena  ")
            << "the header shows the name as given";
    }
    // Has to follow the loop: its last case left the gold picture in place, and that is what an
    // unknown tier must not change.
    league->InitValues("Mara", "Platinum League", "1", "1");
    EXPECT_EQ(league->medalType->text(), "Platinum");
    EXPECT_EQ(league->medalIcon->picture, league->medalIconGold) << "an unknown tier keeps it";
}

TEST_F(LeagueTest, FailedReplyLeavesTheContainerHiddenAndTheTableEmpty) {
    Report("E1001", 4, 1, 1, 75);
    SignInAs("E1001", 101);
    // A first successful load puts a row in the table, so finding it empty later shows that the
    // failed request cleared it.
    Load();
    ASSERT_EQ(Rows().size(), 1u);
    // The successful load opened the container, so it is hidden here for the last check to tell
    // whether a failure opens it again.
    ui->ShowHideLeague(false);
    server->stop();
    league->LoadLeagueTable();
    ASSERT_TRUE(Settle());
    eng->run_frame(1.0 / 60);
    EXPECT_FALSE(ui->leagueContainer->active_self());
    EXPECT_TRUE(Rows().empty()) << "the rows are gone from the moment of the request";
    // The search compares whole log lines, so the text must equal the logged message exactly,
    // spelling included.
    EXPECT_NE(std::find(logLines.begin(), logLines.end(), "Failed LeageDataLoaded"),
              logLines.end());
}

}  // namespace
}  // namespace standingstest
