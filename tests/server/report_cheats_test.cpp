// What a cheating player tries against the backend from outside: reports of matches never played
// or not won, and sign-in as a colleague. Each is refused, and the standings show only what was
// honestly won.
#include "api_fixture.h"

#include <cstdio>

namespace testkit {
namespace {

using CheatTest = ApiTest;

const std::string handoffKey = "test-handoff-key-0123456789";

// The stand-in's signed hand-off for an employee, as the host app would pass it on.
Json standinHandOff(const std::string& employee) {
    const std::string command =
        "DUELVANE_HANDOFF_KEY=" + handoffKey + " " DUELVANE_STANDIN_BIN " --hand-off " + employee;
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buf[512];
        while (std::fgets(buf, sizeof buf, p))
            out += buf;
        pclose(p);
    }
    return Json::parse(out, nullptr, false);
}

TEST_P(CheatTest, ReportsOfMatchesNeverPlayedOrNotWonCountNothing) {
    const Login mara = user("E1001");
    const Login tobias = user("E1002");
    const std::string me = std::to_string(mara.userId);
    const Json start =
        postJson("matchstart", {{"leader_board_type", "1"}, {"user_id", me}, {"game_type", "1"}},
                 mara.token);
    const std::string id = start.value("match_id", "");
    ASSERT_FALSE(id.empty()) << start.dump();
    std::string winning;
    for (int pick : winningPicks(std::stoll(start.value("seed", std::string("0"))), 1))
        winning += (winning.empty() ? "" : ",") + std::to_string(pick);
    ASSERT_FALSE(winning.empty());
    const std::string tobiasId = std::to_string(tobias.userId);
    const Json other = postJson(
        "matchstart", {{"leader_board_type", "1"}, {"user_id", tobiasId}, {"game_type", "1"}},
        tobias.token);

    struct Case {
        const char* name;
        Fields fields;
        std::int64_t at;
        long status;
    };
    auto solo = [&](const std::string& match, const std::string& picks) {
        return Fields{{"leader_board_type", "1"},
                      {"user_id", me},
                      {"match_id", match},
                      {"picks", picks},
                      {"score", "75"}};
    };
    const std::int64_t later = midDecember + 600;
    const Case cases[] = {
        {"a group-wide win with no match",
         {{"leader_board_type", "4"}, {"user_id", me}},
         later,
         409},
        {"a dealership win with no match, worth 75",
         {{"leader_board_type", "2"}, {"user_id", me}, {"score", "75"}},
         later,
         409},
        {"a solo win of a made-up match", solo("0123456789abcdef", winning), later, 409},
        {"a solo win of a colleague's match", solo(other.value("match_id", ""), winning), later,
         409},
        {"a solo win whose picks lose", solo(id, "0"), later, 409},
        {"a solo win sooner than its rounds take", solo(id, winning), midDecember + 1, 409},
        {"the honest solo win", solo(id, winning), later, 200},
        {"the same win again", solo(id, winning), later + 1, 409},
    };
    for (const Case& c : cases) {
        const Reply r = post("matchwin", c.fields, mara.token, c.at);
        EXPECT_EQ(r.status, c.status) << c.name << ": " << r.body;
        EXPECT_EQ(Json::parse(r.body, nullptr, false).value("success", false), c.status == 200)
            << c.name;
    }
    EXPECT_EQ(counters(mara.userId, 1), std::make_pair(std::int64_t{1}, std::int64_t{1}));
    for (int scope : {2, 3, 4})
        EXPECT_FALSE(counters(mara.userId, scope)) << "scope " << scope;
    EXPECT_EQ(counters(tobias.userId, 1), std::make_pair(std::int64_t{1}, std::int64_t{0}));
    EXPECT_EQ(postJson("league", {{"user_id", me}}, mara.token)["data"]["my_detail"]["score"], 0);
}

TEST_P(CheatTest, ReportsArePerUserRateLimited) {
    const Login mara = user("E1001");
    const Login tobias = user("E1002");
    const std::string me = std::to_string(mara.userId);
    int refused = 0, limited = 0;
    for (int i = 0; i < 40; ++i) {
        const long status =
            post("matchwin", {{"leader_board_type", "4"}, {"user_id", me}}, mara.token).status;
        refused += status == 409;
        limited += status == 429;
    }
    EXPECT_EQ(refused, 30) << "report_limit reports a window";
    EXPECT_EQ(limited, 10);
    EXPECT_EQ(
        post("matchstart", {{"leader_board_type", "1"}, {"user_id", std::to_string(tobias.userId)}},
             tobias.token)
            .status,
        200)
        << "the limit is the user's own";
    EXPECT_FALSE(counters(mara.userId, 4));
}

TEST_P(CheatTest, SignInTakesTheOperatorsSignedHandOffAndNotABareEmployeeCode) {
    bareCodes = false;
    startServer({"--handoff-key", handoffKey});
    const Json signedMara = standinHandOff("E1001");
    ASSERT_TRUE(signedMara.is_object()) << "the stand-in prints the hand-off";
    const std::string handOff = signedMara.value("HandOff", "");
    ASSERT_FALSE(handOff.empty()) << signedMara.dump();
    std::string forged = handOff;
    forged.back() = forged.back() == '0' ? '1' : '0';
    const std::string expired = [&] {
        // The same employee signed by the stand-in's rule, but with an expiry in the past.
        return handOff.substr(0, handOff.find('.')) + ".1000." + std::string(64, 'a');
    }();
    struct Case {
        const char* name;
        Fields fields;
        long status;
    };
    const Case cases[] = {
        {"a colleague's bare employee code", {{"employee_id", "E1002"}}, 401},
        {"a forged signature", {{"employee_id", "E1001"}, {"hand_off", forged}}, 401},
        {"an expired hand-off", {{"hand_off", expired}}, 401},
        {"Mara's hand-off naming a colleague",
         {{"employee_id", "E1002"}, {"hand_off", handOff}},
         401},
        {"the signed hand-off", {{"employee_id", "E1001"}, {"hand_off", handOff}}, 200},
    };
    for (const Case& c : cases) {
        const Reply r = post("userlogin", c.fields);
        EXPECT_EQ(r.status, c.status) << c.name << ": " << r.body;
        const Json body = Json::parse(r.body, nullptr, false);
        EXPECT_EQ(body.value("token", "").empty(), c.status != 200) << c.name;
    }
    EXPECT_EQ(login("E1001").status, 401) << "bare codes are off unless a setting allows them";
}

INSTANTIATE_TEST_SUITE_P(Backends, CheatTest, ::testing::ValuesIn(backends),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
}  // namespace testkit
