// The duelvane binary itself, driven over standard input against the real services: the flags
// --api-base, --operator-api, --data and --launch-data, and the driver commands settings,
// catalogue, store and requests.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "server_process.h"

namespace {

// Runs the client binary through the shell with a script of driver commands and checks what it
// prints. Drive writes one command per line to a file, feeds it to the client as standard input
// and parses each output line as JSON, so an answer is found by its command's position. The first
// test starts an operator service, then a server that uses it, then a client given both addresses.
// The second needs no service and looks only at the exit status.
std::vector<nlohmann::json> Drive(const testkit::TempDir& dir, const std::string& flags,
                                  const std::vector<std::string>& commands) {
    const auto in = dir.path() / "commands.txt";
    const auto out = dir.path() / "answers.txt";
    // The temporary stream closes at the end of this statement, so the whole script is on disk
    // before the client reads it.
    std::ofstream(in) << [&] {
        std::string all;
        for (const auto& c : commands)
            all += c + "\n";
        return all;
    }();
    // A client that hangs is killed after 120 seconds, which shows as a non-zero status. flags
    // goes in unquoted because it holds several arguments, so callers quote their own paths and
    // JSON.
    const std::string cmd = std::string("timeout 120 '") + DUELVANE_CLIENT_BIN +
                            "' --headless --drive " + flags + " <'" + in.string() + "' >'" +
                            out.string() + "' 2>'" + (dir.path() / "client.err").string() + "'";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    std::vector<nlohmann::json> answers;
    std::ifstream lines(out);
    // A line that is not JSON becomes a discarded value instead of throwing, and so keeps its
    // place in the list.
    for (std::string line; std::getline(lines, line);)
        answers.push_back(nlohmann::json::parse(line, nullptr, false));
    return answers;
}

TEST(ClientBinary, SignsInFromTheFlagsAndReportsThroughTheDriver) {
    testkit::TempDir dir;
    testkit::ServerProcess standin(
        DUELVANE_STANDIN_BIN,
        {"--port", "0", "--directory", DUELVANE_ASSETS_DIR "/operator/directory.json", "--logos",
         DUELVANE_ASSETS_DIR "/logos"},
        dir.path());
    testkit::ServerProcess server(
        DUELVANE_SERVER_BIN,
        {"--port", "0", "--data", (dir.path() / "data").string(), "--assets", DUELVANE_ASSETS_DIR,
         "--allow-bare-employee-code", "--operator-api", standin.baseUrl() + "/api/"},
        dir.path(), {"DUELVANE_TOKEN_SECRET=client-binary-test-secret-0123456789"});
    const std::string flags = "--api-base " + server.baseUrl() + "/v1/api/ --operator-api " +
                              standin.baseUrl() + "/api/ --data '" +
                              (dir.path() / "client").string() +
                              "' --launch-data '{\"EmployeeId\":\"E1002\"}'";
    auto answers = Drive(dir, flags,
                         {R"({"cmd":"until","path":"Canvas/Loading","active":true,"timeout":60})",
                          R"({"cmd":"until","path":"Canvas/Loading","active":false,"timeout":90})",
                          R"({"cmd":"settings"})", R"({"cmd":"catalogue"})", R"({"cmd":"store"})",
                          R"({"cmd":"requests"})", R"({"cmd":"quit"})"});
    ASSERT_EQ(answers.size(), 7u);
    for (const auto& a : answers)
        ASSERT_TRUE(a.value("ok", false)) << a.dump();

    const auto& settings = answers[2]["settings"];
    EXPECT_TRUE(settings.contains("gameTimer"));
    EXPECT_TRUE(settings.contains("classicCardCount"));

    const auto& cards = answers[3]["cards"];
    ASSERT_GE(cards.size(), 30u);
    // The catalogue holds the reply's cards in reverse order, every picture downloaded.
    EXPECT_GT(cards[0]["id"].get<int>(), cards[1]["id"].get<int>());
    for (const auto& c : cards)
        EXPECT_EQ(c["picture"], "loaded") << c.dump();

    const auto& store = answers[4]["store"];
    EXPECT_EQ(store["GUEST"], 0);
    EXPECT_NE(store["UserData"].get<std::string>().find("E1002"), std::string::npos);
    EXPECT_FALSE(store.contains("Authorization"));

    const auto& requests = answers[5]["requests"];
    ASSERT_GE(requests.size(), 3u);
    EXPECT_EQ(requests[0]["kind"], "GetEmployeeDetail");
    EXPECT_EQ(requests[0]["token"], false);
    EXPECT_EQ(requests[1]["kind"], "Login");
    EXPECT_EQ(requests[1]["fields"][0], (nlohmann::json{"employee_id", "E1002"}));
    EXPECT_EQ(requests[2]["kind"], "GetAllCard");
    EXPECT_EQ(requests[2]["url"], server.baseUrl() + "/v1/api/cardlist");
    EXPECT_EQ(requests[2]["token"], true);
    // The token itself appears nowhere in what the driver tells.
    std::ifstream err(dir.path() / "client.err");
    std::stringstream log;
    log << err.rdbuf();
    for (const auto& a : answers)
        EXPECT_EQ(a.dump().find("eyJ"), std::string::npos) << "a token in " << a.dump();
    EXPECT_EQ(log.str().find("eyJ"), std::string::npos) << "a token in the log";
}

TEST(ClientBinary, BrokenAddressesAreRefusedAtStart) {
    testkit::TempDir dir;
    // Empty standard input means that a client which accepted the address would reach the end of
    // its commands instead of waiting for more.
    const std::string cmd = std::string("'") + DUELVANE_CLIENT_BIN +
                            "' --headless --drive --api-base ftp://example/ </dev/null >/dev/null "
                            "2>'" +
                            (dir.path() / "err").string() + "'";
    EXPECT_NE(std::system(cmd.c_str()), 0);
}

}  // namespace
