// Test fixture of the standings screens: the real duelvane-server (with its settable clock) and
// the operator stand-in on ephemeral loopback ports, a headless engine with the web client, the
// request pipeline and the screen containers, and seeding through the server's own endpoints.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/web_request.h"
#include "server_process.h"

namespace game {
class APIManager;
class UIManager;
}  // namespace game

namespace standingstest {

// Seconds since the epoch of a UTC date at noon.
std::int64_t Noon(int year, int month, int day);
// The month `back` months before the current one (UTC), at noon on its 10th day.
std::int64_t MonthsAgo(int back);
// "2026-11-01" and "2026-11-30" of the month `back` months before the current one.
std::string FirstDayMonthsAgo(int back);
std::string LastDayMonthsAgo(int back);

class StandingsTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;
    static void TearDownTestSuite();

    // Signs an employee of the stand-in's directory ("E1001" ... "E1020") in on the server and
    // gives the token; the user's id is the employee's numeric id (E1001 is 101).
    // at: the request time of the sign-in (0 for now); a token is valid from its sign-in on.
    std::string Token(const std::string& employee, std::int64_t at = 0);
    // Records played matches and wins for an employee in a scope, in the server's store (the
    // endpoints take only results the server saw): `played` starts, of which `won` are wins worth
    // `score` points each (a solo win earns none). at: the time, 0 for now.
    void Report(const std::string& employee, int scope, int played, int won, int score,
                std::int64_t at = 0);

    // Runs frames (paced, so replies arrive) until done holds; false after the timeout.
    bool Pump(const std::function<bool()>& done, double timeoutSeconds = 10);
    // Runs frames for some game time.
    void Advance(double seconds);
    // Runs frames until the pipeline has no request in flight.
    bool Settle();

    // The screen containers, as the menu scene has them.
    engine::Object* Container(const std::string& name);

    std::unique_ptr<engine::Engine> eng;
    std::unique_ptr<engine::WebClient> web;
    game::APIManager* api = nullptr;
    game::UIManager* ui = nullptr;
    engine::Object* canvas = nullptr;
    engine::Object* loading = nullptr;
    std::unique_ptr<testkit::TempDir> dir;
    std::unique_ptr<testkit::ServerProcess> server;
    std::string apiBase;  // "http://127.0.0.1:PORT/v1/api/"
    std::vector<std::string> logLines;

  private:
    std::map<std::string, std::string> tokens_;
};

}  // namespace standingstest
