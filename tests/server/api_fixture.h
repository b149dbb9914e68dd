// Test fixture: a real duelvane-server with the operator stand-in, on SQLite or PostgreSQL.
#pragma once

#include "http_client.h"
#include "server/store/store.h"
#include "server_process.h"
#include "test_database.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace testkit {

using Json = nlohmann::json;

// The secret that the fixture's servers sign with, so a test can make tokens of its own.
inline const std::string testSecret = "test-secret-0123456789-0123456789-abcdef";

// 2026-12-15 12:00:00 UTC, the default request time of the fixture.
inline constexpr std::int64_t midDecember = 1'797'336'000;

// Seconds since the epoch of a UTC date and time.
std::int64_t utc(int year, int month, int day, int hour = 12, int minute = 0, int second = 0);

// The operator stand-in, shared by every test of a suite (it only reads its directory).
class Standin {
  public:
    static ServerProcess& get();
    static void stop();
};

class ApiTest : public ::testing::TestWithParam<const char*> {
  protected:
    void SetUp() override;
    void TearDown() override;
    static void TearDownTestSuite() { Standin::stop(); }

    // Starts (or restarts, on the same store) the server with these extra flags.
    void startServer(std::vector<std::string> extra = {});
    // One more server on the same store and stand-in, as a second node would run.
    std::unique_ptr<ServerProcess> launchServer(std::vector<std::string> extra = {});

    struct Login {
        long status = 0;
        Json body;
        std::string token;
        std::int64_t userId = 0;
    };
    // Signs in as an employee of the stand-in's directory ("E1001" ... "E1020").
    Login login(const std::string& employee, std::int64_t now = midDecember);
    // Signs in and fails the test if that does not work.
    Login user(const std::string& employee);

    // A form post to /v1/api/<path> at the request time now, with a token when one is given.
    Reply post(const std::string& path, const Fields& fields, const std::string& token = "",
               std::int64_t now = midDecember, const std::vector<std::string>& headers = {});
    // The same, parsed; JSON null when the body is not JSON.
    Json postJson(const std::string& path, const Fields& fields, const std::string& token = "",
                  std::int64_t now = midDecember);

    // Writes results to the store as the server's own record would (the endpoints take only
    // matches the server saw), then restarts the server on it so that its leaderboards have them.
    void record(const std::function<void(server::Store&)>& write);
    // A solo match played honestly through the endpoints: the start report, then a win report
    // with picks that win the match's seed on the rules, at a time the match can have taken.
    // Answers the win report's reply; the match's id in matchId.
    Reply soloWin(const Login& who, std::int64_t startAt, std::string* matchId = nullptr);
    // The picks of a solo match from the seed that win it (empty when none found).
    std::vector<int> winningPicks(std::int64_t seed, int gameType);

    // played and won of a user in a scope's whole-group leaderboard; nothing when not listed.
    std::optional<std::pair<std::int64_t, std::int64_t>> counters(std::int64_t userId, int scope);

    TempDir dir;
    std::unique_ptr<TestDatabase> database;
    std::unique_ptr<ServerProcess> server;
    std::vector<std::string> extra_;  // the flags of the latest startServer
    // Whether the servers let a bare employee code sign in (most tests sign in so).
    bool bareCodes = true;
    std::string base;  // "http://127.0.0.1:PORT/v1/api/"
};

}  // namespace testkit
