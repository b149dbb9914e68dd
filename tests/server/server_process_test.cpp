// duelvane-server as a process: the ready line on an ephemeral port and a clean stop on SIGTERM.
#include "server_process.h"
#include "http_client.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

TEST(ServerProcess, ReadyLineNamesTheBoundPortAndSigtermStopsCleanly) {
    testkit::TempDir dir;
    testkit::ServerProcess server(
        DUELVANE_SERVER_BIN,
        {"--port", "0", "--data", (dir.path() / "data").string(), "--assets", DUELVANE_ASSETS_DIR},
        dir.path());
    EXPECT_GT(server.port(), 0);
    const auto reply = testkit::postForm(server.baseUrl() + "/v1/api/unknown", {});
    EXPECT_EQ(reply.status, 404);
    EXPECT_EQ(server.stop(), 0) << server.stderrText();
}

TEST(ServerProcess, BadSettingsFailWithACause) {
    testkit::TempDir dir;
    const auto config = dir.path() / "bad.toml";
    std::ofstream(config) << "[server]\nleague_thresholds = [0, 10]\n";
    EXPECT_THROW(testkit::ServerProcess(DUELVANE_SERVER_BIN,
                                        {"--config", config.string(), "--port", "0"}, dir.path()),
                 std::runtime_error);
}

}  // namespace
