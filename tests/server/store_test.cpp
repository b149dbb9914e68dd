// The store on both back ends: counting rules, scopes, points, presence and awkward texts.
#include "server/store/store.h"
#include "server_process.h"
#include "test_database.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// Runs the TEST_P cases once for each back end, so both must give the same results through
// server::Store. SetUp makes a fresh database and opens the store on it; user() then saves the
// people whose starts, wins and presence a test records. Members are destroyed in reverse order,
// so the store closes before its database goes, and the folder is removed last. The separate
// PostgreSQL test cuts the store's connections and checks that calls work again.
class StoreTest : public ::testing::TestWithParam<const char*> {
  protected:
    void SetUp() override {
        // A skip returns from SetUp and gtest then leaves out the test body, so the tests can use
        // store without a null check.
        DUELVANE_REQUIRE_BACKEND(GetParam());
        database = std::make_unique<testkit::TestDatabase>(GetParam(), dir.path());
        store = server::openStore(database->db(), dir.path(), 2);
    }

    // Saves at time 1000 and returns the same record, so that a test can change it and save it
    // again under the same id.
    server::User user(std::int64_t id, std::string dealer, std::vector<std::string> brands) {
        server::User u;
        u.id = id;
        u.empCode = "E" + std::to_string(id);
        u.playerName = "Player " + std::to_string(id);
        u.organizationName = "Org " + dealer;
        u.jobRole = "Sales";
        // dealer is moved from here, so organizationName above must be built first.
        u.dealerCode = std::move(dealer);
        u.brands = std::move(brands);
        store->saveUser(u, 1000);
        return u;
    }

    testkit::TempDir dir;
    std::unique_ptr<testkit::TestDatabase> database;
    std::unique_ptr<server::Store> store;
};

// A win with no open start counts as a game played as well. Played/won runs 1/1 after the first
// win, 2/1 after the start, 2/2 after the second win, which adds no game, and 3/2 after the last
// start.
TEST_P(StoreTest, WinsNeverExceedPlayed) {
    user(1, "D1", {});
    store->recordWin(1, 2, 75, "2026-12", 10);  // the guest of an online match reports no start
    store->recordStart(1, 2, 11);
    store->recordWin(1, 2, 75, "2026-12", 12);  // uses up the start
    store->recordStart(1, 2, 13);               // lost
    auto rows = store->leaderboard(2, server::LeaderFilter::Everyone, 0);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].played, 3);
    EXPECT_EQ(rows[0].won, 2);
    // Only the two wins bring points: 2 x 75 = 150.
    EXPECT_EQ(store->monthPoints("2026-12")[0].points, 150);
}

// Users 1 and 2 share dealership D1, users 1 and 3 share the brand voltara, and user 4 shares
// nothing with the others.
TEST_P(StoreTest, LeaderboardFiltersByDealershipAndSharedBrand) {
    user(1, "D1", {"voltara"});
    user(2, "D1", {"corvane"});
    user(3, "D2", {"voltara", "haldor"});
    user(4, "D3", {"isvik"});
    for (std::int64_t id : {1, 2, 3, 4}) {
        for (int scope : {2, 3})
            store->recordStart(id, scope, 5);
    }
    auto ids = [&](int scope, server::LeaderFilter filter, std::int64_t requester) {
        std::vector<std::int64_t> out;
        for (const auto& row : store->leaderboard(scope, filter, requester))
            out.push_back(row.userId);
        // Sorted by id, so these checks do not depend on the order of the leaderboard.
        std::sort(out.begin(), out.end());
        return out;
    };
    EXPECT_EQ(ids(2, server::LeaderFilter::SameDealership, 1), (std::vector<std::int64_t>{1, 2}));
    EXPECT_EQ(ids(3, server::LeaderFilter::SharedBrand, 1), (std::vector<std::int64_t>{1, 3}));
    // With no brand in common with anyone else, the requester still sees their own row.
    EXPECT_EQ(ids(3, server::LeaderFilter::SharedBrand, 4), (std::vector<std::int64_t>{4}));
    EXPECT_EQ(ids(2, server::LeaderFilter::Everyone, 0), (std::vector<std::int64_t>{1, 2, 3, 4}));
    EXPECT_TRUE(ids(1, server::LeaderFilter::Everyone, 0).empty()) << "counters are kept per scope";
}

TEST_P(StoreTest, TextsWithQuotesAreStoredAsGiven) {
    server::User u = user(9, "D'1", {"o'brien motors"});
    // Pasted into an SQL statement, this name would end the quoted text and start a second
    // statement; it has to come back as plain text.
    u.playerName = "Seán O'Brien'); DROP TABLE users; --";
    store->saveUser(u, 2000);
    auto back = store->findUser(9);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->playerName, u.playerName);
    EXPECT_EQ(back->dealerCode, "D'1");
    EXPECT_EQ(back->brands, (std::vector<std::string>{"o'brien motors"}));
    EXPECT_EQ(back->createdAt, 1000) << "a refresh keeps the first sign-in time";
    EXPECT_EQ(back->updatedAt, 2000);
}

TEST_P(StoreTest, PresenceAndSeedOnlyOnce) {
    user(1, "D1", {"voltara"});
    user(2, "D1", {});
    store->touchPresence(1, 100);
    store->touchPresence(2, 90);
    // User 2 was last seen at 90, before 95, so only user 1 is returned.
    auto seen = store->seenSince(95);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].id, 1);
    EXPECT_EQ(seen[0].brands, (std::vector<std::string>{"voltara"}));

    server::Card card;
    card.id = 5;
    card.name = "Test";
    EXPECT_TRUE(store->seedIfEmpty({card}, {{"classic", "15"}}, 1));
    // A store that already has data is left alone: the call returns false, and the counts below
    // stay at one card and one setting although two cards and no settings were passed.
    EXPECT_FALSE(store->seedIfEmpty({card, card}, {}, 2));
    EXPECT_EQ(store->activeCards().size(), 1u);
    EXPECT_EQ(store->gameSettings().size(), 1u);
}

TEST_P(StoreTest, AMatchIsBegunOnceEndedOnceAndEachReportAnsweredOnce) {
    user(1, "D1", {});
    user(2, "D1", {});
    server::MatchRecord m;
    m.id = "m1";
    m.kind = "online";
    m.userA = 1;
    m.userB = 2;
    m.createdAt = 100;
    store->createMatch(m);
    EXPECT_FALSE(store->endMatch("m1", 1, 75, "2026-12", 101)) << "not dealt yet: no result";
    auto begun = store->beginMatch("m1", 3, 0, 102);
    ASSERT_TRUE(begun);
    EXPECT_EQ(begun->size(), 2u);
    EXPECT_FALSE(store->beginMatch("m1", 3, 0, 103)) << "a second deal counts nothing";
    auto ended = store->endMatch("m1", 2, 75, "2026-12", 104);
    ASSERT_TRUE(ended);
    ASSERT_EQ(ended->size(), 1u);
    EXPECT_EQ((*ended)[0].userId, 2);
    EXPECT_FALSE(store->endMatch("m1", 1, 75, "2026-12", 105)) << "one result per match";

    struct Ack {
        std::int64_t user;
        server::MatchReport report;
        bool answered;
    };
    const Ack acks[] = {
        {1, server::MatchReport::Start, true}, {1, server::MatchReport::Start, false},
        {2, server::MatchReport::Start, true}, {3, server::MatchReport::Start, false},
        {1, server::MatchReport::Win, false},  // the loser has no win to report
        {2, server::MatchReport::Win, true},   {2, server::MatchReport::Win, false},
    };
    for (const Ack& a : acks) {
        EXPECT_EQ(store->acknowledge("m1", a.user, a.report), a.answered)
            << "user " << a.user << (a.report == server::MatchReport::Win ? " win" : " start");
    }
    const auto found = store->findMatch("m1");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->scope, 3);
    EXPECT_EQ(found->winner, 2);
    EXPECT_EQ(store->recentMatches(2, "online", 100).size(), 1u);
    EXPECT_TRUE(store->recentMatches(2, "online", 101).empty());
    auto rows = store->leaderboard(3, server::LeaderFilter::Everyone, 0);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].userId, 2);
    EXPECT_EQ(rows[0].won, 1);
    EXPECT_EQ(rows[1].played, 1);
    EXPECT_EQ(store->monthPoints("2026-12")[0].points, 75);
}

// The back end's name ends the test name, as in Backends/StoreTest.WinsNeverExceedPlayed/sqlite.
INSTANTIATE_TEST_SUITE_P(Backends, StoreTest, ::testing::ValuesIn(testkit::backends),
                         [](const auto& info) { return std::string(info.param); });

TEST(StoreConnections, APostgresqlConnectionCutIsReopened) {
    DUELVANE_REQUIRE_BACKEND("postgresql");
    testkit::TempDir dir;
    testkit::TestDatabase database("postgresql", dir.path());
    // The random application name marks this store's connections, so the cut does not hit those of
    // tests running in parallel.
    const std::string name = "dvcut" + std::to_string(std::random_device{}());
    auto store = server::openStore(database.db() + " application_name=" + name, dir.path(), 2);
    // A first call that works, so the failures counted below come from the cut.
    ASSERT_FALSE(store->activeCards().size());
    testkit::cutPostgresConnections(name);
    // Each pooled connection may fail the one call that finds it cut; after that all work again.
    int failures = 0;
    for (int i = 0; i < 4; ++i) {
        try {
            store->touchPresence(1, 10 + i);
        } catch (const std::exception&) {
            ++failures;
        }
    }
    // The store was opened with 2 connections. Four calls with at most two failures mean that a
    // failed call also leads to its connection being replaced.
    EXPECT_LE(failures, 2);
    EXPECT_NO_THROW(store->touchPresence(1, 20));
    EXPECT_NO_THROW(store->touchPresence(1, 21));
}

}  // namespace
