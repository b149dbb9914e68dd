// duelvane-server as a process: the ready line on an ephemeral port and a clean stop on SIGTERM.
#include "server_process.h"
#include "http_client.h"
#include "server/auth/token_service.h"

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

namespace {

TEST(ServerProcess, ReadyLineNamesTheBoundPortAndSigtermStopsCleanly) {
    testkit::TempDir dir;
    testkit::ServerProcess server(
        DUELVANE_SERVER_BIN,
        {"--port", "0", "--data", (dir.path() / "data").string(), "--assets", DUELVANE_ASSETS_DIR},
        dir.path());
    EXPECT_GT(server.port(), 0);
    const auto reply = testkit::postForm(server.baseUrl() + "/v1/api/unknown", {});
    // Even a 404 is an HTTP answer, so the address in the ready line really leads to the server.
    EXPECT_EQ(reply.status, 404);
    EXPECT_EQ(server.stop(), 0) << server.stderrText();
}

TEST(ServerProcess, BadSettingsFailWithACause) {
    testkit::TempDir dir;
    const auto config = dir.path() / "bad.toml";
    std::ofstream(config) << "[server]\nleague_thresholds = [0, 10]\n";
    // The constructor turns an exit before the ready line, or a missing line, into this exception.
    EXPECT_THROW(testkit::ServerProcess(DUELVANE_SERVER_BIN,
                                        {"--config", config.string(), "--port", "0"}, dir.path()),
                 std::runtime_error);
}

}  // namespace

namespace {

TEST(ServerProcess, TheTestClockHeaderIsIgnoredWithoutTheFlag) {
    testkit::TempDir dir;
    const std::string secret(40, 's');
    testkit::ServerProcess standin(
        DUELVANE_STANDIN_BIN,
        {"--port", "0", "--directory", DUELVANE_ASSETS_DIR "/operator/directory.json"}, dir.path());
    testkit::ServerProcess server(
        DUELVANE_SERVER_BIN,
        {"--port", "0", "--data", (dir.path() / "data").string(), "--assets", DUELVANE_ASSETS_DIR,
         "--allow-bare-employee-code", "--operator-api", standin.baseUrl() + "/api/"},
        dir.path(), {"DUELVANE_TOKEN_SECRET=" + secret});
    testkit::RequestOptions claim1970;
    claim1970.headers = {"X-Test-Now: 1000"};
    const auto reply = testkit::postForm(server.baseUrl() + "/v1/api/userlogin",
                                         {{"employee_id", "E1001"}}, claim1970);
    ASSERT_EQ(reply.status, 200) << reply.body;
    const auto token = nlohmann::json::parse(reply.body).at("token").get<std::string>();
    // Issued by the real clock, the token is valid now; issued in 1970 it would long have expired.
    EXPECT_EQ(server::TokenService(secret, std::chrono::hours(12)).verify(token), 101);
}

}  // namespace
