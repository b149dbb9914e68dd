// The endpoints' doors: card list and pictures, sign-in, token refusals, bad input writing nothing.
#include "api_fixture.h"
#include "server/auth/token_service.h"

#include <fstream>
#include <regex>

namespace testkit {
namespace {

// Puts requests to a running server process, once per entry in the list of backends, and checks
// which of them it lets in. Requests go through the ApiTest helpers, which stamp each one with a
// request time, so limits and token expiry are tested without waiting. Replies are checked for
// status first, then for content, with expectShape comparing JSON keys against the types listed
// here. Tests that expect refusals end by reading the leaderboard or the online list back, because
// a refusal must also leave the store unchanged.
enum class Kind { Bool, Integer, Number, String, Array, Object, Null };

// Checks that each listed key is present with the given type; keys that are not listed are
// tolerated. A failed ASSERT returns from this helper only, so the calling test carries on and may
// fail again further down. A wrong type is an EXPECT, so the remaining keys are still checked.
void expectShape(const Json& object, const std::vector<std::pair<const char*, Kind>>& keys,
                 const std::string& what) {
    ASSERT_TRUE(object.is_object()) << what << ": " << object.dump();
    for (const auto& [key, kind] : keys) {
        ASSERT_TRUE(object.contains(key)) << what << " lacks " << key << ": " << object.dump();
        const Json& v = object.at(key);
        bool ok = false;
        switch (kind) {
            case Kind::Bool:
                ok = v.is_boolean();
                break;
            // Integer is the stricter of the two number kinds: 400 passes both, while 400.0 passes
            // Number but fails here.
            case Kind::Integer:
                ok = v.is_number_integer();
                break;
            case Kind::Number:
                ok = v.is_number();
                break;
            case Kind::String:
                ok = v.is_string();
                break;
            case Kind::Array:
                ok = v.is_array();
                break;
            case Kind::Object:
                ok = v.is_object();
                break;
            case Kind::Null:
                ok = v.is_null();
                break;
        }
        EXPECT_TRUE(ok) << what << "." << key << " has the wrong type: " << v.dump();
    }
}

using AccessTest = ApiTest;

TEST_P(AccessTest, CardListHasTheCatalogueAndItsPicturesAreServed) {
    const Reply reply = post("cardlist", {});
    ASSERT_EQ(reply.status, 200);
    // This form of parse throws on malformed JSON, which fails the test at once.
    const Json body = Json::parse(reply.body);
    expectShape(body, {{"success", Kind::Bool}, {"message", Kind::String}, {"data", Kind::Object}},
                "cardlist");
    EXPECT_TRUE(body["success"].get<bool>());
    const Json& settings = body["data"]["global_game_setting"];
    // The whole object is compared, so an extra setting fails too. The timers are strings with two
    // decimals, the round counts plain numbers.
    EXPECT_EQ(settings,
              Json::parse(R"({"game_timer":"5.00","round_timer":"0.30","classic":15,"mini":5})"));
    const Json& cards = body["data"]["cards"];
    // This has to be an ASSERT: it also guards the index 3 used for the pictures below.
    ASSERT_GE(cards.size(), 30u);
    for (const auto& card : cards) {
        expectShape(card,
                    {{"id", Kind::Integer},
                     {"image", Kind::String},
                     {"model", Kind::String},
                     {"start_price", Kind::Number},
                     {"maximum_range", Kind::Integer},
                     {"charging_time", Kind::Number},
                     {"battery_capacity", Kind::Number},
                     {"boot_capacity", Kind::Number},
                     {"power", Kind::Integer},
                     {"status", Kind::Integer},
                     {"created_at", Kind::String},
                     {"updated_at", Kind::String},
                     {"logo", Kind::String},
                     {"name", Kind::String},
                     {"Brnad", Kind::String}},
                    "card");
        EXPECT_GT(card["start_price"].get<double>(), 10000);
        EXPECT_GT(card["maximum_range"].get<int>(), 100);
    }
    // One card stands for the rest. The server picks its port at start, so the expected prefix is
    // built from the running server's address and not from a constant.
    for (const char* key : {"image", "logo"}) {
        const std::string url = cards[3][key];
        ASSERT_TRUE(url.starts_with(server->baseUrl() + "/media/")) << url;
        const Reply picture = get(url);
        EXPECT_EQ(picture.status, 200) << url;
        // A PNG file starts with byte 0x89 followed by the letters PNG, hence the offset of 1. An
        // empty body makes substr throw, which fails the test as well.
        EXPECT_EQ(picture.body.substr(1, 3), "PNG") << url;
    }
    // The slashes are percent-encoded, so the path holds no plain ../ step until it is decoded.
    // Decoded, it would climb two levels out of /media/cards/ to a configuration file, and the
    // answer must be 404.
    EXPECT_EQ(get(server->baseUrl() + "/media/cards/..%2F..%2Fduelvane.toml").status, 404);
    EXPECT_EQ(testkit::get(base + "cardlist").status, 200) << "a GET gives the same list";
}

TEST_P(AccessTest, SignInStoresTheUserAndReturnsAToken) {
    const Login ok = login("E1001");
    ASSERT_EQ(ok.status, 200) << ok.body.dump();
    expectShape(ok.body,
                {{"success", Kind::Bool},
                 {"error", Kind::Null},
                 {"msg", Kind::String},
                 {"token", Kind::String},
                 {"match_status", Kind::Integer}},
                "userlogin");
    // The id does not come from the reply's body: login reads it out of the token, so this also
    // proves that the token names the right user.
    EXPECT_EQ(ok.userId, 101);
    // The secret and the lifetime must match the server's, or the two checks of the expiry below
    // would prove nothing about it.
    const server::TokenService tokens(testSecret, std::chrono::hours(12));
    // The token was issued at midDecember, so 43,199 seconds later it still holds and at 43,200 it
    // does not: the end of its life is exclusive.
    EXPECT_EQ(tokens.verify(ok.token, midDecember + 12 * 3600 - 1), 101) << "valid for 12 hours";
    EXPECT_FALSE(tokens.verify(ok.token, midDecember + 12 * 3600));

    const Login unknown = login("E9999");
    EXPECT_EQ(unknown.status, 404);
    // The default is true so that a reply without the key fails instead of passing unnoticed.
    EXPECT_FALSE(unknown.body.value("success", true));
    EXPECT_EQ(unknown.body.value("msg", ""), "User not found");

    // Anything but a plain identifier is refused before the operator's API is asked.
    for (const std::string& bad : std::vector<std::string>{"", "../../admin", "E1001/x", "a b",
                                                           "x' OR '1'='1", std::string(65, 'a')}) {
        const Login refused = login(bad);
        // 422 sets these apart from E9999 above, a well-formed id that gets 404 because nobody has
        // it.
        EXPECT_EQ(refused.status, 422) << bad;
        EXPECT_TRUE(refused.token.empty());
    }

    const std::string log = server->stderrText();
    EXPECT_NE(log.find("userlogin from 127.0.0.1 employee E1001: signed in as user 101"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("employee E9999: not found"), std::string::npos) << log;
    EXPECT_EQ(log.find(ok.token), std::string::npos) << "the token must never be logged";
    // Looks for the piece after the token's last dot alone, so a log line that cut off the front
    // of the token would still be caught.
    EXPECT_EQ(log.find(ok.token.substr(ok.token.rfind('.') + 1)), std::string::npos);
    EXPECT_EQ(log.find(testSecret), std::string::npos);
}

TEST_P(AccessTest, SignInIsLimitedPerEmployeeAndPerAddressWithAClearRefusal) {
    // A dealership's colleagues share one address: a dozen sign in within the same minute.
    const std::int64_t t = midDecember;
    // E1001 to E1012, all at the same second from one address. This also makes the first of
    // E1002's ten attempts.
    for (int i = 1; i <= 12; ++i) {
        const std::string employee = "E" + std::to_string(1000 + i);
        EXPECT_EQ(login(employee, t).status, 200) << employee;
    }
    // Nine more attempts for E1002, at t + 1 to t + 9, bring it to ten, and all ten are accepted.
    for (int i = 1; i < 10; ++i)
        EXPECT_EQ(login("E1002", t + i).status, 200) << "attempt " << i + 1;

    // The eleventh attempt within the minute. It uses post and not login because the test needs
    // the raw body and the headers.
    const Reply refused = post("userlogin", {{"employee_id", "E1002"}}, "", t + 10);
    EXPECT_EQ(refused.status, 429);
    EXPECT_EQ(
        refused.body,
        R"({"success":false,"message":"Too many sign-in attempts. Please try again in a minute."})");
    // The attempt made at t stops counting at t + 60, and the clock stands at t + 10, so 50
    // seconds are left.
    EXPECT_EQ(header(refused, "retry-after"), "50")
        << "the first of the ten leaves the window at t + 60";
    EXPECT_NE(server->stderrText().find("employee E1002: refused, too many sign-in attempts"),
              std::string::npos);
    EXPECT_EQ(login("E1003", t + 10).status, 200) << "the refusal is the employee's own";
    EXPECT_EQ(login("E1002", t + 61).status, 200) << "the window moves on";

    // The address has an allowance of its own, a setting.
    std::ofstream(dir.path() / "limits.toml") << "[server]\nlogin_address_limit = 3\n";
    // The counts must not outlive the process: the address made more than twenty attempts on the
    // first server, yet three more at t have to fit into a limit of 3 here.
    startServer({"--config", (dir.path() / "limits.toml").string()});
    for (const char* employee : {"E1004", "E1005", "E1006"})
        EXPECT_EQ(login(employee, t).status, 200) << employee;
    // E1007 has made no attempt on this server, so only the address's limit can refuse it. The
    // three attempts at t leave at t + 60, 59 seconds from now.
    const Reply crowded = post("userlogin", {{"employee_id", "E1007"}}, "", t + 1);
    EXPECT_EQ(crowded.status, 429);
    EXPECT_EQ(header(crowded, "retry-after"), "59");
    EXPECT_EQ(Json::parse(crowded.body, nullptr, false).value("success", true), false);
}

TEST_P(AccessTest, RequestsWithoutAValidTokenAreRefusedAndWriteNothing) {
    const Login mara = user("E1001");
    const Login tobias = user("E1002");
    const server::TokenService tokens(testSecret, std::chrono::hours(12));
    // A service with another secret makes tokens that are right in everything but the signature.
    const server::TokenService foreign(std::string(40, 'z'), std::chrono::hours(12));
    // Issued 13 hours before the request time with a life of 12, so it ran out an hour ago.
    const std::string expired = tokens.issue(mara.userId, midDecember - 13 * 3600);
    const std::string forged = foreign.issue(mara.userId, midDecember);
    const std::string me = std::to_string(mara.userId);

    // Each entry is complete and names Mara, so it would be accepted with her token; only the
    // credentials can be the cause of a refusal. Fields may repeat a key, as score does.
    const std::vector<std::pair<std::string, Fields>> writes = {
        {"matchstart", {{"leader_board_type", "1"}, {"user_id", me}}},
        {"matchwin",
         {{"leader_board_type", "1"}, {"user_id", me}, {"score", "75"}, {"score", "0"}}},
        {"set-online-status", {{"user_id", me}}},
        {"get-online-users", {{"user_id", me}, {"online_player_type", "4"}}},
        {"league", {{"user_id", me}}},
    };
    const Json unauthenticated = Json::parse(R"({"success":false,"message":"Unauthenticated."})");
    for (const auto& [path, fields] : writes) {
        // An empty token makes post leave out the Authorization header, so the first case is a
        // request with no credentials at all.
        for (const std::string& token : {std::string(), expired, forged, std::string("garbage")}) {
            const Reply reply = post(path, fields, token);
            EXPECT_EQ(reply.status, 401) << path;
            EXPECT_EQ(Json::parse(reply.body, nullptr, false), unauthenticated)
                << path << ": " << reply.body;
        }
        // Tobias's token with Mara's user_id, and a repeated user_id that names someone else.
        EXPECT_EQ(post(path, fields, tobias.token).status, 403) << path;
        // Mara's own id stays in front and Tobias's follows. Her token is valid, so a server that
        // compared only the first user_id would let this through.
        Fields twice = fields;
        twice.push_back({"user_id", std::to_string(tobias.userId)});
        EXPECT_EQ(post(path, twice, mara.token).status, 403) << path;
    }
    // The token itself is good, but it is sent under the Basic scheme. The token argument is left
    // empty so that post adds no Bearer header beside it.
    EXPECT_EQ(post("matchstart", writes[0].second, "", midDecember,
                   {"Authorization: Basic " + mara.token})
                  .status,
              401);
    EXPECT_EQ(post("leaderboard", {{"leader_board_type", "1"}}, "garbage").status, 401)
        << "a public endpoint refuses a bad token rather than ignoring it";

    // Both match reports above use scope 1, so a row for Mara there would mean that one of them
    // was written.
    EXPECT_FALSE(counters(mara.userId, 1)) << "nothing refused was counted";
    // Tobias asks because a requester is never listed in his own reply; asked by Mara, the list
    // would be empty even if her signal had been stored.
    const Json online = postJson(
        "get-online-users",
        {{"user_id", std::to_string(tobias.userId)}, {"online_player_type", "4"}}, tobias.token);
    EXPECT_TRUE(online.at("data").empty()) << "no refused presence signal was recorded";
}

TEST_P(AccessTest, MalformedInputAnswersAClearErrorAndWritesNothing) {
    const Login mara = user("E1001");
    const std::string me = std::to_string(mara.userId);
    struct Case {
        const char* name;
        std::string path;
        Fields fields;
        long status;
    };
    const Case cases[] = {
        {"scope missing", "matchstart", {{"user_id", me}}, 422},
        {"scope unknown", "matchstart", {{"user_id", me}, {"leader_board_type", "5"}}, 422},
        {"scope not a number", "matchstart", {{"user_id", me}, {"leader_board_type", "two"}}, 422},
        {"user_id missing", "matchstart", {{"leader_board_type", "1"}}, 422},
        {"user_id not a number",
         "matchstart",
         {{"user_id", "1x"}, {"leader_board_type", "1"}},
         422},
        {"solo win without its match id",
         "matchwin",
         {{"user_id", me}, {"leader_board_type", "1"}, {"score", "0"}},
         422},
        {"solo start of an unknown match type",
         "matchstart",
         {{"user_id", me}, {"leader_board_type", "1"}, {"game_type", "2"}},
         422},
        {"leaderboard scope unknown", "leaderboard", {{"leader_board_type", "0"}}, 422},
        {"online scope solo",
         "get-online-users",
         {{"user_id", me}, {"online_player_type", "1"}},
         422},
        {"unknown path", "highscores", {}, 404},
    };
    for (const auto& c : cases) {
        const Reply reply = post(c.path, c.fields, mara.token);
        EXPECT_EQ(reply.status, c.status) << c.name << ": " << reply.body;
        const Json body = Json::parse(reply.body, nullptr, false);
        EXPECT_FALSE(body.value("success", true)) << c.name;
        EXPECT_FALSE(body.value("message", "").empty()) << c.name;
    }
    RequestOptions options{{"Authorization: Bearer " + mara.token}, ""};
    EXPECT_EQ(postRaw(base + "matchstart", "user_id=%zz&leader_board_type=1",
                      "application/x-www-form-urlencoded", options)
                  .status,
              400);
    EXPECT_EQ(postRaw(base + "matchstart",
                      "leader_board_type=1&user_id=" + me + "&pad=" + std::string(70000, 'a'),
                      "application/x-www-form-urlencoded", options)
                  .status,
              413);
    for (int scope = 1; scope <= 4; ++scope)
        EXPECT_FALSE(counters(mara.userId, scope)) << "scope " << scope;
}

TEST_P(AccessTest, AwkwardTextsTravelThroughParametersUnchanged) {
    const Login owen = user("E1011");  // Owen O'Connell
    ASSERT_EQ(
        post("matchstart", {{"leader_board_type", "1"}, {"user_id", std::to_string(owen.userId)}},
             owen.token)
            .status,
        200);
    const Json board = postJson("leaderboard", {{"leader_board_type", "1"}});
    ASSERT_EQ(board["data"].size(), 1u);
    EXPECT_EQ(board["data"][0]["player_name"], "Owen O'Connell");
    const Reply quoted = post("get-online-users",
                              {{"user_id", std::to_string(owen.userId)},
                               {"online_player_type", "3"},
                               {"brand_name", "isvik' OR '1'='1"}},
                              owen.token);
    EXPECT_EQ(quoted.status, 403) << quoted.body;
}

// Runs each test once per backend. The function returns the backend's name as the suffix of the
// test's name, so a failure shows which store it happened on.
INSTANTIATE_TEST_SUITE_P(Backends, AccessTest, ::testing::ValuesIn(backends),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
}  // namespace testkit
