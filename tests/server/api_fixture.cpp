// The server-and-stand-in fixture of the endpoint tests.
#include "api_fixture.h"

#include "server/auth/token_service.h"

#include <chrono>

namespace testkit {

namespace {

std::unique_ptr<TempDir> standinDir;
std::unique_ptr<ServerProcess> standin;

}  // namespace

std::int64_t utc(int year, int month, int day, int hour, int minute, int second) {
    using namespace std::chrono;
    const sys_days d = std::chrono::year(year) / std::chrono::month(static_cast<unsigned>(month)) /
                       std::chrono::day(static_cast<unsigned>(day));
    return duration_cast<seconds>(d.time_since_epoch()).count() + hour * 3600 + minute * 60 +
           second;
}

ServerProcess& Standin::get() {
    if (!standin) {
        standinDir = std::make_unique<TempDir>();
        standin = std::make_unique<ServerProcess>(
            DUELVANE_STANDIN_BIN,
            std::vector<std::string>{"--port", "0", "--directory",
                                     DUELVANE_ASSETS_DIR "/operator/directory.json", "--logos",
                                     DUELVANE_ASSETS_DIR "/logos"},
            standinDir->path());
    }
    return *standin;
}

void Standin::stop() {
    standin.reset();
    standinDir.reset();
}

void ApiTest::SetUp() {
    DUELVANE_REQUIRE_BACKEND(GetParam());
    database = std::make_unique<TestDatabase>(GetParam(), dir.path());
    startServer();
}

void ApiTest::TearDown() {
    server.reset();
}

void ApiTest::startServer(std::vector<std::string> extra) {
    server.reset();
    server = launchServer(std::move(extra));
    base = server->baseUrl() + "/v1/api/";
}

std::unique_ptr<ServerProcess> ApiTest::launchServer(std::vector<std::string> extra) {
    std::vector<std::string> args{"--port",         "0",
                                  "--data",         (dir.path() / "data").string(),
                                  "--db",           database->db(),
                                  "--assets",       DUELVANE_ASSETS_DIR,
                                  "--allow-bare-employee-code", "--operator-api", Standin::get().baseUrl() + "/api/",
                                  "--threads",      "2",
                                  "--test-clock"};
    for (auto& e : extra)
        args.push_back(std::move(e));
    return std::make_unique<ServerProcess>(
        DUELVANE_SERVER_BIN, std::move(args), dir.path(),
        std::vector<std::string>{"DUELVANE_TOKEN_SECRET=" + testSecret});
}

ApiTest::Login ApiTest::login(const std::string& employee, std::int64_t now) {
    Login out;
    const Reply reply = post("userlogin", {{"employee_id", employee}}, "", now);
    out.status = reply.status;
    out.body = Json::parse(reply.body, nullptr, false);
    if (out.body.is_object() && out.body.value("success", false)) {
        out.token = out.body.value("token", "");
        // The fixture knows the signing secret, so it reads the user id the way the server does.
        const server::TokenService tokens(testSecret, std::chrono::hours(12));
        out.userId = tokens.verify(out.token, now).value_or(0);
    }
    return out;
}

ApiTest::Login ApiTest::user(const std::string& employee) {
    Login l = login(employee);
    EXPECT_EQ(l.status, 200) << l.body.dump();
    EXPECT_FALSE(l.token.empty()) << employee;
    return l;
}

Reply ApiTest::post(const std::string& path, const Fields& fields, const std::string& token,
                    std::int64_t now, const std::vector<std::string>& headers) {
    RequestOptions options;
    options.headers = headers;
    options.headers.push_back("X-Test-Now: " + std::to_string(now));
    if (!token.empty())
        options.headers.push_back("Authorization: Bearer " + token);
    return postForm(base + path, fields, options);
}

Json ApiTest::postJson(const std::string& path, const Fields& fields, const std::string& token,
                       std::int64_t now) {
    return Json::parse(post(path, fields, token, now).body, nullptr, false);
}

std::optional<std::pair<std::int64_t, std::int64_t>> ApiTest::counters(std::int64_t userId,
                                                                       int scope) {
    const Json reply = postJson("leaderboard", {{"leader_board_type", std::to_string(scope)}});
    for (const auto& row : reply.at("data")) {
        if (row.at("id").get<std::int64_t>() == userId) {
            return std::make_pair(row.at("played").get<std::int64_t>(),
                                  row.at("won").get<std::int64_t>());
        }
    }
    return std::nullopt;
}

}  // namespace testkit
