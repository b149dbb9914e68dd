// The in-memory leaderboards against the store's own ordered query, on both back ends.
#include "server/api/leaderboards.h"
#include "server_process.h"
#include "test_database.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <random>

namespace {

// Checks that rankings kept in memory agree with the store's own query while results keep
// arriving. The fixture opens a store on a test database, and the suite runs once for each back
// end. The test records results in the store, passes the later rows on to the in-memory boards,
// and compares the ids of each built reply with those the store returns, order included. It ends
// with when a built reply may be reused and when it must be built anew.
class LeaderboardsTest : public ::testing::TestWithParam<const char*> {
  protected:
    void SetUp() override {
        DUELVANE_REQUIRE_BACKEND(GetParam());
        database = std::make_unique<testkit::TestDatabase>(GetParam(), dir.path());
        store = server::openStore(database->db(), dir.path(), 2);
    }

    // The ids of a built reply, in its order.
    static std::vector<std::int64_t> idsOf(const server::BoardReply& reply) {
        std::vector<std::int64_t> out;
        const auto body = nlohmann::json::parse(*reply.json);
        for (const auto& row : body.at("data"))
            out.push_back(row.at("id").get<std::int64_t>());
        return out;
    }
    std::vector<std::int64_t> storeIds(int scope, server::LeaderFilter filter,
                                       std::int64_t requester) {
        std::vector<std::int64_t> out;
        for (const auto& row : store->leaderboard(scope, filter, requester))
            out.push_back(row.userId);
        return out;
    }

    // Members are destroyed in reverse order, so the store goes first, then the database, and last
    // the directory whose path both were given.
    testkit::TempDir dir;
    std::unique_ptr<testkit::TestDatabase> database;
    std::unique_ptr<server::Store> store;
};

TEST_P(LeaderboardsTest, RankingInMemoryMatchesTheStoreAsResultsArrive) {
    const char* brands[] = {"voltara", "corvane", "haldor", "isvik"};
    std::mt19937 random(7);
    for (std::int64_t id = 1; id <= 60; ++id) {
        server::User user;
        user.id = id;
        user.empCode = "E" + std::to_string(id);
        user.playerName = "Player \"" + std::to_string(id) + "\"";
        user.dealerCode = id % 7 == 0 ? "" : "D" + std::to_string(id % 5);
        user.brands = {brands[id % 4], brands[(id + 1) % 4]};
        store->saveUser(user, 100);
    }
    // Results recorded before the leaderboards load, and after: the second half reaches them
    // only as changes, the way the endpoints report them, and in pairs the later first, as the
    // commits of two threads or two nodes can be reported (an older row must not win).
    auto play = [&](int count, server::Leaderboards* boards) {
        std::vector<server::CounterRow> pending;
        std::int64_t user = 0;
        int scope = 0;
        for (int i = 0; i < count; ++i) {
            // Both results of a pair are one user's in one scope.
            if (i % 2 == 0) {
                user = 1 + static_cast<std::int64_t>(random() % 60);
                scope = 1 + static_cast<int>(random() % 4);
            }
            const server::CounterRow row =
                random() % 3 == 0 ? store->recordStart(user, scope, 200 + i)
                                  : store->recordWin(user, scope, 0, "2026-12", 200 + i);
            pending.push_back(row);
            if (boards && pending.size() == 2) {
                boards->counterChanged(pending[1]);
                boards->counterChanged(pending[0]);
                pending.clear();
            }
        }
        if (boards && !pending.empty())
            boards->counterChanged(pending[0]);
    };
    play(300, nullptr);
    server::Leaderboards boards(*store, 0);
    const std::string everyoneBefore = *boards.build({4})->json;
    play(300, &boards);
    EXPECT_NE(*boards.build({4})->json, everyoneBefore) << "a change builds the reply anew";

    for (int scope = 1; scope <= 4; ++scope) {
        EXPECT_EQ(idsOf(*boards.build({scope})), storeIds(scope, server::LeaderFilter::Everyone, 0))
            << "scope " << scope;
    }
    for (std::int64_t requester : {3, 7, 12}) {
        const auto me = boards.player(requester);
        ASSERT_TRUE(me);
        server::BoardFilter dealership{2, server::LeaderFilter::SameDealership, me->dealerCode, {}};
        server::BoardFilter brand{3, server::LeaderFilter::SharedBrand, "", me->brands};
        EXPECT_EQ(idsOf(*boards.build(dealership)),
                  storeIds(2, server::LeaderFilter::SameDealership, requester))
            << "requester " << requester;
        EXPECT_EQ(idsOf(*boards.build(brand)),
                  storeIds(3, server::LeaderFilter::SharedBrand, requester))
            << "requester " << requester;
    }

    // A reload that finds nothing new keeps the built reply; a renamed player rebuilds it.
    const auto built = boards.build({4});
    ASSERT_TRUE(boards.reload());
    EXPECT_EQ(boards.cached({4}), built);
    server::User renamed = *store->findUser(5);
    renamed.playerName = "Renamed";
    store->saveUser(renamed, 300);
    boards.userSaved(renamed);
    EXPECT_FALSE(boards.cached({4}));
    EXPECT_NE(boards.build({4})->json->find("Renamed"), std::string::npos);
}

// The back end's name becomes part of the test name, so it may hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Backends, LeaderboardsTest, ::testing::ValuesIn(testkit::backends),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
