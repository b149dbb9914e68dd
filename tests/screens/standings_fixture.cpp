// The standings fixture: real server processes, the headless engine and seeding.
#include "server/store/store.h"

#include <ctime>
#include "standings_fixture.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "engine/log.h"
#include "game/backend/APIManager.h"
#include "game/backend/AuthSession.h"
#include "game/model/ServerStatics.h"
#include "game/shell/UIManager.h"
#include "http_client.h"

namespace standingstest {

namespace {

namespace chr = std::chrono;

// The programs under test: the build's own targets, or (while iterating) ones named in the
// environment.
std::string Program(const char* env, const char* built) {
    // A variable that is set but empty counts as unset.
    if (const char* p = std::getenv(env); p && *p)
        return p;
    return built;
}

#ifndef DUELVANE_SERVER_BIN
// Lets this file compile when the build defines no path for the server.
#define DUELVANE_SERVER_BIN ""
#endif
#ifndef DUELVANE_STANDIN_BIN
#define DUELVANE_STANDIN_BIN ""
#endif

// The two literals are joined at compile time, so DUELVANE_SOURCE_DIR must be a string literal.
std::string AssetsDir() {
    return Program("DUELVANE_TEST_ASSETS", DUELVANE_SOURCE_DIR "/assets");
}

// Declared before the process so that it is destroyed after it, as the process is given this
// directory.
std::unique_ptr<testkit::TempDir> standinDir;
std::unique_ptr<testkit::ServerProcess> standin;

testkit::ServerProcess& Standin() {
    // Started on first use and then shared by the tests of a suite. Port 0 asks the system for a
    // free port, so callers must take the address from baseUrl().
    if (!standin) {
        standinDir = std::make_unique<testkit::TempDir>();
        standin = std::make_unique<testkit::ServerProcess>(
            Program("DUELVANE_STANDIN_BIN", DUELVANE_STANDIN_BIN),
            std::vector<std::string>{"--port", "0", "--directory",
                                     AssetsDir() + "/operator/directory.json", "--logos",
                                     AssetsDir() + "/logos"},
            standinDir->path());
    }
    return *standin;
}

// The system clock counts from the Unix epoch in UTC, so the date changes at UTC midnight, not
// local midnight.
chr::year_month_day Today() {
    return chr::year_month_day(chr::floor<chr::days>(chr::system_clock::now()));
}

// Working on year and month alone carries over year ends, January 2026 minus one being December
// 2025, and cannot produce a day the month lacks.
chr::year_month MonthBack(int back) {
    const chr::year_month_day today = Today();
    return chr::year_month(today.year(), today.month()) - chr::months(back);
}

std::string DayText(chr::year_month_day d) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d-%02u-%02u", static_cast<int>(d.year()),
                  static_cast<unsigned>(d.month()), static_cast<unsigned>(d.day()));
    return buf;
}

}  // namespace

std::int64_t Noon(int year, int month, int day) {
    // The date converts to midnight UTC, then 12 hours are added: 2 January 1970 gives 86400 +
    // 43200 = 129600.
    const chr::sys_days d = chr::year(year) / chr::month(static_cast<unsigned>(month)) /
                            chr::day(static_cast<unsigned>(day));
    return chr::duration_cast<chr::seconds>(d.time_since_epoch()).count() + 12 * 3600;
}

std::int64_t MonthsAgo(int back) {
    const chr::year_month ym = MonthBack(back);
    return Noon(static_cast<int>(ym.year()), static_cast<int>(static_cast<unsigned>(ym.month())),
                10);
}

std::string FirstDayMonthsAgo(int back) {
    return DayText(MonthBack(back) / chr::day(1));
}

std::string LastDayMonthsAgo(int back) {
    const chr::year_month ym = MonthBack(back);
    // Resolves the month's real length, leap years included: February 2028 ends on the 29th.
    return DayText(
        chr::year_month_day(chr::year_month_day_last(ym.year(), chr::month_day_last(ym.month()))));
}

void StandingsTest::SetUp() {
    if (Program("DUELVANE_SERVER_BIN", DUELVANE_SERVER_BIN).empty() ||
        Program("DUELVANE_STANDIN_BIN", DUELVANE_STANDIN_BIN).empty()) {
        GTEST_SKIP() << "duelvane-server and operator-standin are not part of this build";
    }
    dir = std::make_unique<testkit::TempDir>();
    // Seeding signs a dozen employees in from one address, past the default sign-in limit.
    const std::string config = (dir->path() / "server.toml").string();
    if (FILE* f = std::fopen(config.c_str(), "w")) {
        // The results are written to the store (only a refereed match or a replayed solo match
        // makes them through the endpoints); the leaderboards pick them up within a second.
        std::fputs("[server]\nlogin_limit = 1000\nleaderboard_reload_seconds = 1\n", f);
        std::fclose(f);
    }
    server = std::make_unique<testkit::ServerProcess>(
        Program("DUELVANE_SERVER_BIN", DUELVANE_SERVER_BIN),
        std::vector<std::string>{"--config", config, "--port", "0", "--data",
                                 (dir->path() / "data").string(), "--assets", AssetsDir(),
                                 "--allow-bare-employee-code", "--operator-api",
                                 Standin().baseUrl() + "/api/", "--threads", "2", "--test-clock"},
        dir->path(),
        std::vector<std::string>{"DUELVANE_TOKEN_SECRET=standings-test-secret-0123456789abcdef"});
    apiBase = server->baseUrl() + "/v1/api/";

    eng = std::make_unique<engine::Engine>();
    web = std::make_unique<engine::WebClient>(*eng);
    game::ServerStatics::Configure(apiBase, Standin().baseUrl() + "/api/", "");
    game::AuthSession::ins().Reset();
    engine::set_log_sink(
        [this](engine::LogLevel, std::string_view text) { logLines.emplace_back(text); });

    canvas = eng->create("Canvas");
    canvas->rect().anchor_min = {0, 0};
    canvas->rect().anchor_max = {1, 1};
    canvas->rect().size_delta = {0, 0};
    engine::Object* managers = eng->create("Managers", canvas);
    loading = eng->create("Loading", canvas);
    loading->set_active(false);
    eng->begin_build();
    ui = managers->add<game::UIManager>();
    ui->loadingCanvas = loading;
    ui->gameType = Container("GameType");
    ui->brandLogoListContainer = Container("BrandList");
    ui->leagueContainer = Container("League");
    ui->archiveContainer = Container("Archive");
    api = managers->add<game::APIManager>();
    eng->end_build();
    eng->run_frame(1.0 / 60);
}

void StandingsTest::TearDown() {
    engine::set_log_sink({});
    game::AuthSession::ins().Reset();
    // As members would go: the web client before the engine whose servicer it holds.
    web.reset();
    eng.reset();
    // The server goes before its directory, which holds its configuration and data.
    server.reset();
    dir.reset();
}

void StandingsTest::TearDownTestSuite() {
    // Runs once per suite; the next suite that calls Standin() starts a new process. The process
    // again goes before its directory.
    standin.reset();
    standinDir.reset();
}

// Asking twice for a name gives the same object with its current state; only a new one is set to
// fill the canvas and start hidden.
engine::Object* StandingsTest::Container(const std::string& name) {
    if (engine::Object* o = canvas->find(name))
        return o;
    engine::Object* o = eng->create(name, canvas);
    o->rect().anchor_min = {0, 0};
    o->rect().anchor_max = {1, 1};
    o->rect().size_delta = {0, 0};
    o->set_active(false);
    return o;
}

std::string StandingsTest::Token(const std::string& employee, std::int64_t at) {
    // The time is part of the key because a token is valid only from its sign-in on, so one signed
    // in now cannot serve a request dated last month.
    const std::string cacheKey = employee + "@" + std::to_string(at);
    if (auto it = tokens_.find(cacheKey); it != tokens_.end())
        return it->second;
    testkit::RequestOptions options;
    if (at != 0)
        options.headers.push_back("X-Test-Now: " + std::to_string(at));
    const testkit::Reply reply =
        testkit::postForm(apiBase + "userlogin", {{"employee_id", employee}}, options);
    const std::string key = "\"token\":\"";
    const std::size_t found = reply.body.find(key);
    // A fatal assertion needs a void function, so the failure is recorded here and the missing
    // token handled separately below.
    EXPECT_NE(found, std::string::npos) << reply.body;
    if (found == std::string::npos)
        return "";
    const std::size_t begin = found + key.size();
    // Takes everything up to the next quote, so it relies on the token containing no escaped
    // quote.
    std::string token = reply.body.substr(begin, reply.body.find('"', begin) - begin);
    tokens_[cacheKey] = token;
    return token;
}

void StandingsTest::Report(const std::string& employee, int scope, int played, int won, int score,
                           std::int64_t at) {
    const std::int64_t userId = 100 + std::stoi(employee.substr(1)) % 1000;
    ASSERT_FALSE(Token(employee, at).empty());  // the user is in the store once signed in
    const std::int64_t when = at != 0 ? at : static_cast<std::int64_t>(std::time(nullptr));
    const std::time_t t = static_cast<std::time_t>(when);
    std::tm utc{};
    gmtime_r(&t, &utc);
    char month[32];
    std::snprintf(month, sizeof month, "%04d-%02d", utc.tm_year + 1900, utc.tm_mon + 1);
    auto store = server::openStore("", dir->path() / "data", 1);
    for (int i = 0; i < played; ++i) {
        store->recordStart(userId, scope, when);
        if (i < won)
            store->recordWin(userId, scope, scope == 1 ? 0 : score, month, when);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1300));
}

bool StandingsTest::Pump(const std::function<bool()>& done, double timeoutSeconds) {
    const auto end = chr::steady_clock::now() + chr::duration<double>(timeoutSeconds);
    // The condition is tested before the clock, so one that already holds succeeds without running
    // a frame. The short sleep gives the server processes real time to answer.
    while (!done()) {
        if (chr::steady_clock::now() > end)
            return false;
        eng->run_frame(1.0 / 60);
        std::this_thread::sleep_for(chr::milliseconds(2));
    }
    return true;
}

void StandingsTest::Advance(double seconds) {
    // Passes engine time only, without sleeping: 0.5 seconds is about 30 frames run back to back,
    // so replies are not waited for.
    for (double t = 0; t < seconds; t += 1.0 / 60)
        eng->run_frame(1.0 / 60);
}

bool StandingsTest::Settle() {
    // A refused token signs in again and repeats the request, so idle means no request and no
    // sign-in under way, for a few frames in a row.
    int quiet = 0;
    // One busy frame sets the count back to zero. Since the first check comes before any frame,
    // even an idle pipeline runs two frames before the third quiet check succeeds.
    return Pump([&] {
        const bool idle = api->RequestsInFlight() == 0 && !game::AuthSession::ins().SigningIn();
        quiet = idle ? quiet + 1 : 0;
        return quiet >= 3;
    });
}

}  // namespace standingstest
