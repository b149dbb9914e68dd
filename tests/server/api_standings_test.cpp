// Counting, leaderboard scopes, leagues across a month boundary, the archive, presence, durability.
#include "api_fixture.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <thread>

namespace testkit {
namespace {

using StandingsTest = ApiTest;

// Checks what reported matches and presence signals turn into: leaderboards, monthly leagues, the
// archive and the list of online users. Tests send reports with post at a chosen request time and
// read the result back through another endpoint, so month ends and expiry need no waiting. This
// helper returns the ids in sorted order, for tests about who is listed; tests about ranking look
// at the reply itself. Several tests restart the server or add a second one on the same store, to
// show what is kept there and what comes from settings.
std::vector<std::int64_t> idsOf(const Json& reply) {
    std::vector<std::int64_t> out;
    for (const auto& row : reply.at("data"))
        out.push_back(row.at("id").get<std::int64_t>());
    std::sort(out.begin(), out.end());
    return out;
}

TEST_P(StandingsTest, ASoloMatchCountsOneStartAndOneWinThatItsReplayBearsOut) {
    const Login mara = user("E1001");
    const std::string me = std::to_string(mara.userId);
    std::string id;
    const Reply won = soloWin(mara, midDecember, &id);
    EXPECT_EQ(won.status, 200) << won.body;
    EXPECT_EQ(counters(mara.userId, 1), std::make_pair(std::int64_t{1}, std::int64_t{1}));
    const Json again = postJson("matchwin",
                                {{"leader_board_type", "1"},
                                 {"user_id", me},
                                 {"match_id", id},
                                 {"picks", "0"},
                                 {"score", "75"}},
                                mara.token, midDecember + 700);
    EXPECT_FALSE(again.value("success", true)) << "a match's win counts once";
    // Online reports that name no match the server saw count nothing.
    EXPECT_EQ(post("matchwin", {{"leader_board_type", "3"}, {"user_id", me}}, mara.token).status,
              409);
    EXPECT_EQ(post("matchstart", {{"leader_board_type", "3"}, {"user_id", me}}, mara.token).status,
              409);
    EXPECT_FALSE(counters(mara.userId, 3));
    EXPECT_EQ(counters(mara.userId, 1), std::make_pair(std::int64_t{1}, std::int64_t{1}));
    const Json league = postJson("league", {{"user_id", me}}, mara.token);
    EXPECT_EQ(league["data"]["my_detail"]["score"], 0) << "a solo win earns no points";
}

TEST_P(StandingsTest, LeaderboardScopesFollowTheRequester) {
    const Login mara = user("E1001");    // Harbourside Motors: Voltara, Corvane
    const Login tobias = user("E1002");  // Northgate Auto House: Haldor, Voltara
    const Login ines = user("E1003");    // Riverbend Cars: Isvik, Ometra
    const Login priya = user("E1005");   // Harbourside Motors
    record([&](server::Store& store) {
        for (const Login* l : {&mara, &tobias, &ines, &priya}) {
            for (int scope : {2, 3})
                store.recordStart(l->userId, scope, midDecember);
        }
        store.recordWin(priya.userId, 2, 75, "2026-12", midDecember);
    });

    const Json dealership = postJson("leaderboard", {{"leader_board_type", "2"}}, mara.token);
    EXPECT_EQ(idsOf(dealership), (std::vector<std::int64_t>{101, 105}));
    EXPECT_EQ(dealership["data"][0]["id"], 105) << "the better share of wins comes first";
    EXPECT_EQ(idsOf(postJson("leaderboard", {{"leader_board_type", "2"}})),
              (std::vector<std::int64_t>{101, 102, 103, 105}))
        << "without a token the whole group";
    EXPECT_EQ(idsOf(postJson("leaderboard", {{"leader_board_type", "3"}}, mara.token)),
              (std::vector<std::int64_t>{101, 102, 105}));
    EXPECT_EQ(idsOf(postJson("leaderboard", {{"leader_board_type", "3"}}, ines.token)),
              (std::vector<std::int64_t>{103}));
    EXPECT_EQ(idsOf(postJson("leaderboard", {{"leader_board_type", "4"}}, mara.token)),
              std::vector<std::int64_t>{})
        << "no group-wide matches yet";

    const Json row = dealership["data"][0];
    EXPECT_TRUE(row["id"].is_number_integer() && row["leaderboard_type"] == 2 &&
                row["player_name"] == "Priya Natarajan" && row["played"] == 1 && row["won"] == 1 &&
                row["created_at"].is_string() && row["updated_at"].is_string())
        << row.dump();
}

TEST_P(StandingsTest, LeaderboardIsGzippedWhenAskedAndAnsweredNotModifiedByItsTag) {
    const Login mara = user("E1001");
    const std::string me = std::to_string(mara.userId);
    const Json start =
        postJson("matchstart", {{"leader_board_type", "1"}, {"user_id", me}, {"game_type", "1"}},
                 mara.token);
    ASSERT_TRUE(start.value("success", false)) << start.dump();
    const Fields scope{{"leader_board_type", "1"}};
    const Reply plain = post("leaderboard", scope);
    const Reply packed = post("leaderboard", scope, "", midDecember, {"Accept-Encoding: gzip"});
    ASSERT_EQ(packed.status, 200);
    EXPECT_EQ(header(packed, "content-encoding"), "gzip");
    EXPECT_EQ(header(plain, "content-encoding"), "");
    EXPECT_EQ(testkit::gunzip(packed.body), plain.body);
    EXPECT_EQ(post("leaderboard", scope, "", midDecember, {"Accept-Encoding: gzip;q=0"}).body,
              plain.body)
        << "a coding refused with q=0 is not used";
    const std::string tag = header(packed, "etag");
    ASSERT_FALSE(tag.empty());
    EXPECT_NE(tag, header(plain, "etag")) << "each coding has a tag of its own";

    const Reply held = post("leaderboard", scope, "", midDecember,
                            {"Accept-Encoding: gzip", "If-None-Match: " + tag});
    EXPECT_EQ(held.status, 304);
    EXPECT_TRUE(held.body.empty());
    EXPECT_EQ(header(held, "etag"), tag);
    EXPECT_EQ(header(held, "content-length"), "") << "a 304 names no length of its own";
    EXPECT_EQ(testkit::get(base + "leaderboard?leader_board_type=1",
                           {{"If-None-Match: \"other\", " + header(plain, "etag")}, ""})
                  .status,
              304)
        << "a GET is validated too, against any tag of the list";

    // A recorded result shows at once: the held tag no longer matches.
    ASSERT_EQ(soloWin(mara, midDecember).status, 200);
    const Reply changed = post("leaderboard", scope, "", midDecember,
                               {"Accept-Encoding: gzip", "If-None-Match: " + tag});
    EXPECT_EQ(changed.status, 200);
    EXPECT_NE(header(changed, "etag"), tag);
    EXPECT_EQ(Json::parse(testkit::gunzip(changed.body))["data"][0]["won"], 1);
    EXPECT_EQ(Json::parse(testkit::gunzip(changed.body))["data"][0]["played"], 2);
}

TEST_P(StandingsTest, AResultRecordedByAnotherServerOnTheSameStoreShows) {
    std::ofstream(dir.path() / "reload.toml") << "[server]\nleaderboard_reload_seconds = 1\n";
    startServer({"--config", (dir.path() / "reload.toml").string()});
    const Login mara = user("E1001");
    ASSERT_FALSE(counters(mara.userId, 1));
    auto other = launchServer();
    const Reply start = postForm(
        other->baseUrl() + "/v1/api/matchstart", {{"leader_board_type", "1"}, {"user_id", "101"}},
        {{"Authorization: Bearer " + mara.token, "X-Test-Now: " + std::to_string(midDecember)},
         ""});
    ASSERT_EQ(start.status, 200) << start.body;
    std::optional<std::pair<std::int64_t, std::int64_t>> seen;
    for (int i = 0; i < 150 && !seen; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        seen = counters(mara.userId, 1);
    }
    EXPECT_EQ(seen, std::make_pair(std::int64_t{1}, std::int64_t{0}));
}

TEST_P(StandingsTest, LeagueFollowsTheCalendarMonth) {
    const std::int64_t lastSecond = utc(2026, 12, 31, 23, 59, 59);
    // Tokens follow the request clock too: sign in shortly before New Year.
    const Login mara = login("E1001", lastSecond - 60);
    const Login tobias = login("E1002", lastSecond - 60);
    const std::int64_t firstSecond = utc(2027, 1, 1, 0, 0, 0);
    // Group-wide wins of 75 points each, as refereed matches record them.
    record([&](server::Store& store) {
        auto win = [&](const Login& l, std::int64_t at, const char* month) {
            store.recordStart(l.userId, 4, at);
            store.recordWin(l.userId, 4, 75, month, at);
        };
        for (int i = 0; i < 4; ++i)
            win(mara, lastSecond, "2026-12");  // 300 points: Silver from 300
        win(tobias, lastSecond, "2026-12");
        win(mara, firstSecond, "2027-01");
    });

    auto league = [&](const Login& l, std::int64_t at) {
        // A token signed in December stays valid over New Year, 12 hours from its issue.
        return postJson("league", {{"user_id", std::to_string(l.userId)}}, l.token, at)["data"];
    };
    const Json december = league(mara, lastSecond);
    EXPECT_EQ(december["league_name"], "Silver League");
    EXPECT_EQ(december["count_down_date"], "2026-12-31");
    EXPECT_EQ(december["my_detail"]["userRank"], 1);
    EXPECT_EQ(december["my_detail"]["score"], 300);
    EXPECT_EQ(december["my_detail"]["player_name"], "Mara Lindqvist");
    for (const char* key : {"organization_name", "emp_code", "job_role"}) {
        EXPECT_TRUE(december["my_detail"][key].is_string()) << key;
    }
    ASSERT_EQ(december["top_rank_list"].size(), 1u) << "Tobias plays in Bronze, not in Mara's tier";
    EXPECT_EQ(
        december["top_rank_list"][0],
        Json::parse(
            R"({"score":300,"player_name":"Mara Lindqvist","organization_name":"Harbourside Motors",
                            "emp_code":"E1001","job_role":"Sales Consultant"})"));
    EXPECT_EQ(league(tobias, lastSecond)["league_name"], "Bronze League");

    const Json januaryMara = league(mara, firstSecond);
    EXPECT_EQ(januaryMara["league_name"], "Bronze League") << "a new month starts from nothing";
    EXPECT_EQ(januaryMara["my_detail"]["score"], 75);
    EXPECT_EQ(januaryMara["count_down_date"], "2027-01-31");
    const Json januaryTobias = league(tobias, firstSecond);
    EXPECT_EQ(januaryTobias["my_detail"]["score"], 0);
    EXPECT_EQ(januaryTobias["my_detail"]["userRank"], 2)
        << "after everyone with points in the tier";
    ASSERT_EQ(januaryTobias["top_rank_list"].size(), 1u);
    EXPECT_EQ(januaryTobias["top_rank_list"][0]["player_name"], "Mara Lindqvist");
}

TEST_P(StandingsTest, ArchiveHasTheThreePreviousMonthsWithPopulatedTiersFirst) {
    const Login mara = login("E1001", utc(2026, 12, 20));
    const Login tobias = login("E1002", utc(2026, 12, 21));
    // Group-wide wins of 75 points each, as refereed matches record them.
    record([&](server::Store& store) {
        auto wins = [&](const Login& l, int count, const char* month, std::int64_t at) {
            for (int i = 0; i < count; ++i)
                store.recordWin(l.userId, 4, 75, month, at);
        };
        wins(mara, 4, "2026-12", utc(2026, 12, 20));  // December: Mara Silver, Tobias Bronze
        wins(tobias, 1, "2026-12", utc(2026, 12, 21));
        wins(mara, 1, "2027-01", utc(2027, 1, 5));      // January: Mara Bronze
        wins(tobias, 10, "2027-02", utc(2027, 2, 14));  // February: Tobias Gold (750)
        wins(mara, 1, "2027-03", utc(2027, 3, 2));      // March is the current month: not archived
    });

    const Reply reply = post("top-players-by-league", {}, "", utc(2027, 3, 10));
    ASSERT_EQ(reply.status, 200);
    const Json months = Json::parse(reply.body)["data"]["top_players"];
    auto tiers = [](const Json& month) {
        std::vector<std::string> out;
        for (const auto& league : month["leagues"]) {
            out.push_back(league["league"].get<std::string>() +
                          (league["players"].empty() ? "" : "*"));
        }
        return out;
    };
    EXPECT_EQ(months["month1"]["months"],
              Json::parse(R"({"from":"2027-02-01","to":"2027-02-28"})"));
    EXPECT_EQ(months["month2"]["months"],
              Json::parse(R"({"from":"2027-01-01","to":"2027-01-31"})"));
    EXPECT_EQ(months["month3"]["months"],
              Json::parse(R"({"from":"2026-12-01","to":"2026-12-31"})"));
    using V = std::vector<std::string>;
    EXPECT_EQ(tiers(months["month1"]), (V{"Gold League*", "Bronze League", "Silver League",
                                          "Diamond League", "Ruby League"}));
    EXPECT_EQ(tiers(months["month2"]), (V{"Bronze League*", "Silver League", "Gold League",
                                          "Diamond League", "Ruby League"}));
    EXPECT_EQ(tiers(months["month3"]), (V{"Bronze League*", "Silver League*", "Gold League",
                                          "Diamond League", "Ruby League"}));
    const Json silver = months["month3"]["leagues"][1]["players"];
    ASSERT_EQ(silver.size(), 1u);
    EXPECT_EQ(silver[0], Json::parse(R"({"score":300,"user_id":101,"player_name":"Mara Lindqvist",
      "organization_name":"Harbourside Motors","emp_code":"E1001","job_role":"Sales Consultant"})"));
}

TEST_P(StandingsTest, OnlineUsersAreThoseSeenInTheLastFifteenSecondsInTheScope) {
    const Login mara = user("E1001");    // UNO-1001: Voltara, Corvane
    const Login tobias = user("E1002");  // UNO-1002: Haldor, Voltara
    const Login ines = user("E1003");    // UNO-1003: Isvik, Ometra
    const Login priya = user("E1005");   // UNO-1001
    const std::int64_t t = midDecember;
    // All four report at t, so differences at one moment come from the scope, and differences
    // within one scope from the time.
    for (const Login* l : {&mara, &tobias, &ines, &priya}) {
        ASSERT_EQ(
            post("set-online-status", {{"user_id", std::to_string(l->userId)}}, l->token, t).status,
            200);
    }
    // Always asks as Mara, 101, with her token; extra adds the scope and, where it needs one, the
    // dealership or the brand.
    auto online = [&](Fields extra, std::int64_t at) {
        Fields fields{{"user_id", "101"}};
        for (auto& f : extra)
            fields.push_back(std::move(f));
        return post("get-online-users", fields, mara.token, at);
    };
    auto ids = [&](Fields extra, std::int64_t at) {
        const Reply r = online(std::move(extra), at);
        EXPECT_EQ(r.status, 200) << r.body;
        return idsOf(Json::parse(r.body));
    };
    using V = std::vector<std::int64_t>;
    // A signal from t still counts at t + 15, the limit itself. Mara belongs to this dealership
    // too but is left out of her own list.
    EXPECT_EQ(ids({{"online_player_type", "2"}, {"uno_id", "UNO-1001"}}, t + 15), (V{105}));
    EXPECT_EQ(ids({{"online_player_type", "3"}, {"brand_name", "VOLTARA"}}, t + 15), (V{102, 105}))
        << "brands match in any letter case";
    EXPECT_EQ(ids({{"online_player_type", "4"}}, t + 15), (V{102, 103, 105}))
        << "never the requester";
    EXPECT_EQ(ids({{"online_player_type", "4"}}, t + 16), V{}) << "presence lasts 15 seconds";
    // The request goes back to t + 10 after one at t + 16, which works because each request
    // carries its own time. Priya now counts until t + 25, while the others ran out after t + 15.
    post("set-online-status", {{"user_id", "105"}}, priya.token, t + 10);
    EXPECT_EQ(ids({{"online_player_type", "4"}}, t + 20), (V{105}));

    const Json row = Json::parse(online({{"online_player_type", "4"}}, t + 20).body)["data"][0];
    // user_id is text in this reply, unlike the numeric user_id in the archive.
    EXPECT_EQ(row["user_id"], "105");
    for (const char* key : {"emp_code", "player_name", "organization_name", "job_role", "status",
                            "created_at", "updated_at"}) {
        EXPECT_TRUE(row[key].is_string()) << key << " in " << row.dump();
    }

    EXPECT_EQ(online({{"online_player_type", "2"}, {"uno_id", "UNO-1002"}}, t).status, 403)
        << "another dealership";
    EXPECT_EQ(online({{"online_player_type", "3"}, {"brand_name", "isvik"}}, t).status, 403)
        << "a brand not sold";
    // Without the dealership or the brand the question is incomplete, so it is 422 and not the 403
    // given to a complete question about someone else's.
    EXPECT_EQ(online({{"online_player_type", "2"}}, t).status, 422);
    EXPECT_EQ(online({{"online_player_type", "3"}}, t).status, 422);
}

TEST_P(StandingsTest, AnAcknowledgedReportSurvivesACrash) {
    const Login mara = user("E1001");
    ASSERT_EQ(soloWin(mara, midDecember).status, 200);
    server->kill();  // SIGKILL right after the reply: no clean shutdown, no flush
    startServer();
    EXPECT_EQ(counters(mara.userId, 1), std::make_pair(std::int64_t{1}, std::int64_t{1}));
}

// Repeats the suite for each backend with its name in the test name, so the restart and crash
// tests cover each store.
INSTANTIATE_TEST_SUITE_P(Backends, StandingsTest, ::testing::ValuesIn(backends),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
}  // namespace testkit
