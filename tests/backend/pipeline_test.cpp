// The request pipeline against the scripted loopback server: addresses and forms of every kind,
// reply parsing with "error", the "Unauthenticated" rule with one sign-in and repeat, the loading
// indicator, and requests cut off by the manager's end.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/log.h"
#include "engine/web_request.h"
#include "fault_http_server.h"
#include "game/backend/APIManager.h"
#include "game/backend/AuthSession.h"
#include "game/model/ServerStatics.h"
#include "game/shell/UIManager.h"
#include "test_pictures.h"

using namespace backendtest;
using game::APIManager;
using game::ApiRequestType;
using game::AuthSession;
using game::JsonValue;

namespace {

// Runs the game's request pipeline for real, over loopback, against a server whose replies each
// test scripts. A test routes a reply, sends through APIManager, pumps engine frames until the
// callback has run or the pipeline is idle, then compares what the server received, what the
// callback got, the debug log and the loading indicator. The server addresses, the sign-in session
// and the log sink are shared by the whole process, so SetUp sets them before the first frame, and
// TearDown puts the sink back and resets the session. Replies arrive while frames run, so nothing
// can be checked before pumping.
class PipelineTest : public ::testing::Test {
  protected:
    // Members are destroyed in reverse order, so the client goes before the engine it was built
    // on, and the server before both.
    engine::Engine eng;
    engine::WebClient web{eng};
    FaultHttpServer server;
    // Borrowed pointers to parts of the engine's objects. Destroying the managers' object leaves
    // api dangling, so a test that does so must read APIManager::ins instead.
    APIManager* api = nullptr;
    game::UIManager* ui = nullptr;
    engine::Object* loading = nullptr;
    // Copies of the Debug lines; the sink is handed a string_view, so the text has to be stored
    // here to outlast the call.
    std::vector<std::string> debugLines;
    engine::LogSink previousSink;

    void SetUp() override {
        // The server's base differs from fixture to fixture, so the addresses are set again for
        // each test. This also undoes a test that configured others.
        game::ServerStatics::Configure(server.base() + "/v1/api/", server.base() + "/api/",
                                       server.base());
        // The session is a singleton: a token or employee identifier left by an earlier test would
        // change whether a 401 leads to a sign-in.
        AuthSession::ins().Reset();
        engine::Object* managers = eng.create("Managers");
        loading = eng.create("Loading");
        loading->set_active(false);
        // The canvas is assigned while the build is still open, before any frame runs and before a
        // request can ask for the indicator.
        eng.begin_build();
        ui = managers->add<game::UIManager>();
        ui->loadingCanvas = loading;
        api = managers->add<APIManager>();
        eng.end_build();
        engine::set_debug_log_enabled(true);
        // The sink captures this fixture, so it must be taken out again before the fixture dies;
        // the sink it replaces is kept for that.
        previousSink = engine::set_log_sink([this](engine::LogLevel level, std::string_view t) {
            if (level == engine::LogLevel::Debug)
                debugLines.emplace_back(t);
        });
        // One frame goes by before the test body, so that requests are sent from managers that are
        // already running.
        eng.run_frame(1.0 / 60);
    }
    void TearDown() override {
        // The sink goes first, while debugLines still exists; a line logged later would otherwise
        // be written into a destroyed vector.
        engine::set_log_sink(previousSink);
        engine::set_debug_log_enabled(false);
        AuthSession::ins().Reset();
    }

    // Sends a request and pumps frames until its callback has run (or the pipeline went idle).
    std::optional<JsonValue> request(ApiRequestType kind,
                                     std::optional<engine::WebForm> form = std::nullopt,
                                     bool loading_on = false) {
        // Stays empty when the pipeline swallows the reply, which is how the tests tell a dropped
        // request from an answered one.
        std::optional<JsonValue> got;
        api->ApiRequest(
            kind, [&](const JsonValue& r) { got = r; }, std::move(form), loading_on);
        // The idle condition ends the wait for a reply that is swallowed; waiting for the callback
        // alone would run into the ten-second time-out.
        pump_until(eng, [&] { return got.has_value() || api->RequestsInFlight() == 0; });
        // Having nothing in flight does not rule out a sign-in with a repeat still to come, so
        // this waits for both to end. It also keeps the callback from writing to the local result
        // after the return.
        pump_until(eng,
                   [&] { return api->RequestsInFlight() == 0 && !AuthSession::ins().SigningIn(); });
        return got;
    }

    // Compares whole lines, not parts of them, so the caller must give the exact text that was
    // logged.
    bool debugged(const std::string& line) const {
        return std::find(debugLines.begin(), debugLines.end(), line) != debugLines.end();
    }
};

// Signs in first so that a token is at hand, then sends every kind in the table with the same
// form. A missing token in the brand list and login requests is therefore the pipeline's choice
// and not an empty session.
TEST_F(PipelineTest, EveryKindGoesToItsAddressWithItsMethodAndTheTokenOnlyToTheGameBackend) {
    struct Case {
        ApiRequestType kind;
        const char* path;
        const char* method;
        // Whether the request must carry the session's bearer token.
        bool token;
    };
    const Case cases[] = {
        {ApiRequestType::GetAllCard, "/v1/api/cardlist", "POST", true},
        {ApiRequestType::GetLeaderboard, "/v1/api/leaderboard", "POST", true},
        {ApiRequestType::GetLeagueData, "/v1/api/league", "POST", true},
        {ApiRequestType::GetArchiveData, "/v1/api/top-players-by-league", "POST", true},
        {ApiRequestType::GetOnlinePlayer, "/v1/api/get-online-users", "POST", true},
        {ApiRequestType::GetBrandList, "/api/admin/brand/list", "GET", false},
        {ApiRequestType::MatchStart, "/v1/api/matchstart", "POST", true},
        {ApiRequestType::MatchWin, "/v1/api/matchwin", "POST", true},
        {ApiRequestType::Login, "/v1/api/userlogin", "POST", false},
    };
    // This reply is for the sign-in below. The loop routes the same path again for the Login case,
    // with a reply that has no token.
    server.route("/v1/api/userlogin", FaultReply{200, R"({"success":true,"token":"tok-1"})"});
    AuthSession::ins().SetEmployeeId("E42");
    bool signed_in = false;
    AuthSession::ins().SignIn([&](bool ok) { signed_in = ok; });
    ASSERT_TRUE(pump_until(eng, [&] { return signed_in; }));

    for (const Case& c : cases) {
        server.route(c.path, FaultReply{200, R"({"success":true})"});
        // The sign-in has already been received, so requests are counted from here and not from
        // zero.
        auto before = server.received().size();
        auto reply = request(c.kind, engine::WebForm().add_field("user_id", "17"));
        ASSERT_TRUE(reply) << c.path;
        EXPECT_TRUE((*reply)["success"].AsBool());
        auto got = server.received();
        // Exactly one more request means no repeat and no extra sign-in; it also makes back() the
        // request of this case.
        ASSERT_EQ(got.size(), before + 1) << c.path;
        EXPECT_EQ(got.back().path, c.path);
        EXPECT_EQ(got.back().method, c.method) << c.path;
        // An empty string is expected where no token may go, so a leaked header would show up as a
        // difference.
        EXPECT_EQ(got.back().header("Authorization"), c.token ? "Bearer tok-1" : "") << c.path;
        EXPECT_TRUE(debugged("ApiRequest " + std::string(game::ToString(c.kind))));
    }
    // The card list posts an empty body whatever it is handed; the others send their form.
    auto got = server.received();
    // The loop has asserted a request for every path, so the search finds one and the iterator can
    // be dereferenced.
    auto cardlist = std::find_if(got.begin(), got.end(),
                                 [](const auto& r) { return r.path == "/v1/api/cardlist"; });
    EXPECT_EQ(cardlist->body, "");
    // Login is the last row of the table, so back() is its request.
    EXPECT_EQ(got.back().body, "user_id=17");
    // The journal names each kind and whether a token went, never the token.
    for (const auto& sent : web.journal())
        for (const auto& f : sent.fields)
            EXPECT_EQ(f.second.find("tok-1"), std::string::npos);
}

// The form holds "score" twice. Keeping fields in a map would merge the two or change their order,
// so the raw body is compared as a whole.
TEST_F(PipelineTest, MatchWinSendsBothScoreFieldsInOrder) {
    server.route("/v1/api/matchwin", FaultReply{200, R"({"success":true})"});
    engine::WebForm form;
    form.add_field("leader_board_type", "1")
        .add_field("user_id", "17")
        .add_field("score", "75")
        .add_field("score", "0");
    request(ApiRequestType::MatchWin, form);
    ASSERT_EQ(server.received().size(), 1u);
    EXPECT_EQ(server.received()[0].body, "leader_board_type=1&user_id=17&score=75&score=0");
}

// Compares the text of the whole reply object, so the place of a key counts as well as its value.
// "error" is added at the end, but takes the place of a key of that name the server sent, as in
// the second case where it stays in front. A body that is not a JSON object leaves "error" as the
// sole key.
TEST_F(PipelineTest, RepliesCarryTheTransferErrorUnderErrorWhateverTheBody) {
    struct Case {
        const char* name;
        FaultReply reply;
        std::string expected;
    };
    // The padding alone has the length at which replies are prepared off the frame, so each body
    // built around it is over that mark.
    const std::string pad(engine::WebClient::kPrepareOffFrameBytes, 'p');
    const Case cases[] = {
        {"success",
         {200, R"({"success":true,"data":{"n":1}})"},
         R"({"success":true,"data":{"n":1},"error":null})"},
        {"own error key replaced",
         {200, R"({"error":"theirs","success":true})"},
         R"({"error":null,"success":true})"},
        {"error status with body",
         {500, R"({"success":false})"},
         R"({"success":false,"error":"HTTP/1.1 500 Internal Server Error"})"},
        {"empty body", {404, ""}, R"({"error":"HTTP/1.1 404 Not Found"})"},
        {"body that is not JSON", {200, "<html>oops</html>"}, R"({"error":null})"},
        {"body that is a JSON array", {200, "[1,2]"}, R"({"error":null})"},
        // Long replies are parsed off the frame; they read the same.
        {"long success",
         {200, R"({"success":true,"pad":")" + pad + R"("})"},
         R"({"success":true,"pad":")" + pad + R"(","error":null})"},
        {"long error status with body",
         {500, R"({"success":false,"pad":")" + pad + R"("})"},
         R"({"success":false,"pad":")" + pad +
             R"(","error":"HTTP/1.1 500 Internal Server Error"})"},
        {"long body that is not JSON", {200, "<html>" + pad + "</html>"}, R"({"error":null})"},
    };
    for (const Case& c : cases) {
        // Routing the path again replaces the reply of the case before.
        server.route("/v1/api/leaderboard", c.reply);
        auto reply = request(ApiRequestType::GetLeaderboard);
        ASSERT_TRUE(reply) << c.name;
        EXPECT_EQ(reply->ToString(), c.expected) << c.name;
    }
}

// With no reply at all, the callback still runs, and "error" holds a text instead of the null that
// a good transfer gives.
TEST_F(PipelineTest, ConnectionFailureReachesTheCallbackWithOnlyTheError) {
    // Sends the game backend's requests to a loopback port where nothing is expected to listen, so
    // the connection is refused.
    game::ServerStatics::Configure("http://127.0.0.1:1/v1/api/", server.base() + "/api/", "");
    auto reply = request(ApiRequestType::GetLeagueData);
    ASSERT_TRUE(reply);
    EXPECT_FALSE(reply->HasKey("success"));
    EXPECT_TRUE((*reply)["error"].IsString());
    EXPECT_FALSE((*reply)["error"].Value().empty());
}

TEST_F(PipelineTest, CallbackNeverRunsInsideTheRequestCall) {
    server.route("/v1/api/league", FaultReply{200, R"({"success":true})"});
    bool called = false;
    api->ApiRequest(ApiRequestType::GetLeagueData, [&](const JsonValue&) { called = true; });
    // No frame has run since the call, so a callback made from inside ApiRequest would already
    // show here.
    EXPECT_FALSE(called);
    EXPECT_TRUE(pump_until(eng, [&] { return called; }));
}

// Every case answers 401, but no employee identifier is set, so no sign-in follows and the message
// alone decides. The word may stand anywhere in the text, with the same capitals. Lower case,
// null, a number or an object holding the word all go on to the callback.
TEST_F(PipelineTest, UnauthenticatedMessageIsSwallowedOnlyWhenItIsATextWithTheExactWord) {
    struct Case {
        const char* body;
        bool reaches_callback;
    };
    const Case cases[] = {
        {R"({"success":false,"message":"Request Unauthenticated, sorry"})", false},
        {R"({"success":false,"message":"unauthenticated"})", true},
        {R"({"success":false,"message":null})", true},
        {R"({"success":false,"message":{"text":"Unauthenticated"}})", true},
        {R"({"success":false,"message":401})", true},
    };
    for (const Case& c : cases) {
        server.route("/v1/api/leaderboard", FaultReply{401, c.body});
        // Lines of the case before are dropped, or its "Refreshing" would count for this one.
        debugLines.clear();
        auto reply = request(ApiRequestType::GetLeaderboard, std::nullopt, true);
        EXPECT_EQ(reply.has_value(), c.reaches_callback) << c.body;
        EXPECT_EQ(debugged("Refreshing"), !c.reaches_callback) << c.body;
        // Without a hand-off there is nobody to sign in again: the indicator does not stay up.
        EXPECT_FALSE(loading->active_self()) << c.body;
    }
    // One request for each of the five cases: no sign-in and no repeat was sent.
    EXPECT_EQ(server.received().size(), 5u);
}

// The league route refuses everything but the token of the first sign-in. The first request gets a
// 401, the session signs in, and the repeat with "Bearer fresh-1" succeeds. The caller sees one
// callback, with the repeat's reply.
TEST_F(PipelineTest, ExpiredTokenSignsInOnceAndRepeatsTheRequestOnce) {
    AuthSession::ins().SetEmployeeId("E42");
    int logins = 0;
    server.route("/v1/api/userlogin", [&](const ReceivedRequest& r) {
        ++logins;
        EXPECT_EQ(r.body, "employee_id=E42");
        EXPECT_FALSE(r.has_header("Authorization"));
        // Tokens are numbered by sign-in, so a second one would hand out "fresh-2", which the
        // league route refuses.
        return FaultReply{200, R"({"success":true,"msg":"ok","token":"fresh-)" +
                                   std::to_string(logins) + R"("})"};
    });
    server.route("/v1/api/league", [](const ReceivedRequest& r) {
        if (r.header("Authorization") == "Bearer fresh-1")
            return FaultReply{200, R"({"success":true})"};
        return FaultReply{401, R"({"success":false,"message":"Unauthenticated."})"};
    });
    int calls = 0;
    std::optional<JsonValue> reply;
    api->ApiRequest(
        ApiRequestType::GetLeagueData,
        [&](const JsonValue& r) {
            ++calls;
            reply = r;
        },
        engine::WebForm().add_field("user_id", "17"), true);
    // The indicator is up as soon as the call returns, before any frame has run.
    EXPECT_TRUE(loading->active_self());
    ASSERT_TRUE(pump_until(eng, [&] { return reply.has_value(); }));
    // Goes on a little after the reply, so that a second callback or a surplus request would have
    // time to be counted.
    pump_for(eng, 0.1);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE((*reply)["success"].AsBool());
    EXPECT_EQ(logins, 1);
    EXPECT_FALSE(loading->active_self());
    auto got = server.received();
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].path, "/v1/api/league");
    EXPECT_EQ(got[1].path, "/v1/api/userlogin");
    EXPECT_EQ(got[2].path, "/v1/api/league");
    // The repeat carries the same form as the request that was refused.
    EXPECT_EQ(got[2].body, "user_id=17");
}

// Separates two rules: the status 401 starts the sign-in, even with an empty body, while the word
// in the message keeps a reply from the callback. A 200 with the word is therefore swallowed
// without a sign-in, and a 403 without it is passed on.
TEST_F(PipelineTest, TheStatus401SignsInAgainWhateverTheBodySaysAndTheWordAloneDoesNot) {
    struct Case {
        int status;
        const char* body;
        bool signs_in;
        bool reaches_callback;
    };
    const Case cases[] = {
        {401, "", true, true},
        {401, R"({"success":false,"message":"Token has expired"})", true, true},
        {200, R"({"success":false,"message":"Unauthenticated."})", false, false},
        {403, R"({"success":false,"message":"Forbidden"})", false, true},
    };
    AuthSession::ins().SetEmployeeId("E42");
    server.route("/v1/api/userlogin", FaultReply{200, R"({"success":true,"token":"renewed"})"});
    for (const Case& c : cases) {
        // The handler keeps a reference to the current case, which lives in the table until the
        // test ends. Once the renewed token is sent, the route succeeds whatever the case says.
        server.route("/v1/api/league", [&c](const ReceivedRequest& r) {
            if (r.header("Authorization") == "Bearer renewed")
                return FaultReply{200, R"({"success":true})"};
            return FaultReply{c.status, c.body};
        });
        // The token renewed in an earlier case would be accepted at once, and this case's own
        // reply would not be seen.
        AuthSession::ins().DropToken();
        // The server's list grows through all the cases, so the sign-ins are counted from this
        // point on.
        const auto before = server.received().size();
        auto reply = request(ApiRequestType::GetLeagueData, std::nullopt, true);
        int logins = 0;
        auto got = server.received();
        for (std::size_t i = before; i < got.size(); ++i)
            logins += got[i].path == "/v1/api/userlogin";
        EXPECT_EQ(logins, c.signs_in ? 1 : 0) << c.status << " " << c.body;
        EXPECT_EQ(reply.has_value(), c.reaches_callback) << c.status << " " << c.body;
        // None of the scripted refusals has a true "success", so a true value can come from the
        // repeat alone.
        if (c.signs_in && reply) {
            EXPECT_TRUE((*reply)["success"].AsBool()) << "the repeat's reply is handed on";
        }
        EXPECT_FALSE(loading->active_self());
    }
}

// The sign-in succeeds but the route refuses every token, so the repeat meets the same 401. Its
// message holds the word, so the callback is not run either.
TEST_F(PipelineTest, RefusedRepeatGivesUpQuietlyAndHidesTheIndicator) {
    AuthSession::ins().SetEmployeeId("E42");
    server.route("/v1/api/userlogin", FaultReply{200, R"({"success":true,"token":"t"})"});
    server.route("/v1/api/league",
                 FaultReply{401, R"({"success":false,"message":"Unauthenticated."})"});
    auto reply = request(ApiRequestType::GetLeagueData, std::nullopt, true);
    EXPECT_FALSE(reply);
    EXPECT_FALSE(loading->active_self());
    // The request, one sign-in, one repeat: never a loop.
    EXPECT_EQ(server.received().size(), 3u);
}

TEST_F(PipelineTest, FailedSignInDropsTheRequestAndHidesTheIndicator) {
    AuthSession::ins().SetEmployeeId("E42");
    server.route("/v1/api/userlogin", FaultReply{500, ""});
    server.route("/v1/api/league",
                 FaultReply{401, R"({"success":false,"message":"Unauthenticated."})"});
    auto reply = request(ApiRequestType::GetLeagueData, std::nullopt, true);
    EXPECT_FALSE(reply);
    EXPECT_FALSE(loading->active_self());
    EXPECT_FALSE(AuthSession::ins().HasToken());
    // The request and the failed sign-in; without a token no repeat goes out.
    EXPECT_EQ(server.received().size(), 2u);
}

// Two requests ask for the indicator and end at different times. Hiding it at the first end would
// fail here, since the second still needs it.
TEST_F(PipelineTest, LoadingIndicatorStaysUpUntilTheLastRequestThatAskedForItEnds) {
    FaultReply fast{200, R"({"success":true})"};
    FaultReply slow = fast;
    // The delay keeps the second reply back long enough for the checks between the two ends.
    slow.delay_seconds = 0.4;
    server.route("/v1/api/leaderboard", fast);
    server.route("/v1/api/league", slow);
    bool first = false, second = false;
    api->ApiRequest(
        ApiRequestType::GetLeaderboard, [&](const JsonValue&) { first = true; }, std::nullopt,
        true);
    api->ApiRequest(
        ApiRequestType::GetLeagueData, [&](const JsonValue&) { second = true; }, std::nullopt,
        true);
    EXPECT_TRUE(loading->active_self());
    EXPECT_TRUE(debugged("Show loading"));
    ASSERT_TRUE(pump_until(eng, [&] { return first; }));
    EXPECT_FALSE(second);
    EXPECT_TRUE(loading->active_self());
    ASSERT_TRUE(pump_until(eng, [&] { return second; }));
    EXPECT_FALSE(loading->active_self());
    // The count of requests holding the indicator is back at zero, so a later one starts from a
    // clean state.
    EXPECT_EQ(api->LoadingRequests(), 0);
}

TEST_F(PipelineTest, ManagerGoneMidFlightMeansTheCallbackNeverRuns) {
    FaultReply slow{200, R"({"success":true})"};
    slow.delay_seconds = 0.3;
    server.route("/v1/api/league", slow);
    bool called = false;
    api->ApiRequest(ApiRequestType::GetLeagueData, [&](const JsonValue&) { called = true; });
    // By now the request is under way, while its reply is held back for 0.3 s.
    pump_for(eng, 0.05);
    // From here on api points to a destroyed part and must not be used.
    api->object().destroy();
    eng.run_frame(1.0 / 60);
    EXPECT_EQ(APIManager::ins, nullptr);
    EXPECT_EQ(web.in_flight(), 0u);
    // Longer than the rest of the reply's delay, so a callback that had survived its manager would
    // have run by the end.
    pump_for(eng, 0.5);
    EXPECT_FALSE(called);
}

// The caller gets the real token while the log line shows a placeholder. All captured debug lines
// are searched, not just the one with the response.
TEST_F(PipelineTest, ResponsesAreLoggedWithTheTokenRedacted) {
    server.route("/v1/api/userlogin",
                 FaultReply{200, R"({"success":true,"msg":"ok","token":"very-secret"})"});
    auto reply = request(ApiRequestType::Login, engine::WebForm().add_field("employee_id", "E1"));
    ASSERT_TRUE(reply);
    EXPECT_EQ((*reply)["token"].Value(), "very-secret");
    EXPECT_TRUE(
        debugged(R"(API RESPONSE: {"success":true,"msg":"ok","token":"<redacted>","error":null})"));
    EXPECT_TRUE(debugged("___________________"));
    for (const auto& line : debugLines)
        EXPECT_EQ(line.find("very-secret"), std::string::npos) << line;
}

}  // namespace
