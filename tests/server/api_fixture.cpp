// The server-and-stand-in fixture of the endpoint tests.
#include "api_fixture.h"
#include "game/core/SeededMatch.h"

#include "server/auth/token_service.h"

#include <chrono>

namespace testkit {

namespace {

std::unique_ptr<TempDir> standinDir;
// Declared after its directory so that at program exit it is destroyed first, while the directory
// still exists.
std::unique_ptr<ServerProcess> standin;

}  // namespace

std::int64_t utc(int year, int month, int day, int hour, int minute, int second) {
    using namespace std::chrono;
    const sys_days d = std::chrono::year(year) / std::chrono::month(static_cast<unsigned>(month)) /
                       std::chrono::day(static_cast<unsigned>(day));
    // For example, 2026-12-15 12:00:00 is 20,802 days, or 1,797,292,800 seconds, plus 43,200,
    // which gives 1,797,336,000.
    return duration_cast<seconds>(d.time_since_epoch()).count() + hour * 3600 + minute * 60 +
           second;
}

ServerProcess& Standin::get() {
    if (!standin) {
        standinDir = std::make_unique<TempDir>();
        // Port 0 lets the system choose a free port. The paths are joined as adjacent literals, so
        // the assets macro must expand to a string literal.
        standin = std::make_unique<ServerProcess>(
            DUELVANE_STANDIN_BIN,
            std::vector<std::string>{"--port", "0", "--directory",
                                     DUELVANE_ASSETS_DIR "/operator/directory.json", "--logos",
                                     DUELVANE_ASSETS_DIR "/logos"},
            standinDir->path());
    }
    return *standin;
}

// The process goes before the directory it works in. A later get starts a new one.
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
    extra_ = extra;
    server.reset();
    server = launchServer(std::move(extra));
    base = server->baseUrl() + "/v1/api/";
}

std::unique_ptr<ServerProcess> ApiTest::launchServer(std::vector<std::string> extra) {
    std::vector<std::string> args{"--port",
                                  "0",
                                  "--data",
                                  (dir.path() / "data").string(),
                                  "--db",
                                  database->db(),
                                  "--assets",
                                  DUELVANE_ASSETS_DIR,
                                  "--allow-bare-employee-code",
                                  "--operator-api",
                                  Standin::get().baseUrl() + "/api/",
                                  "--threads",
                                  "2",
                                  "--test-clock"};
    if (!bareCodes)
        std::erase(args, std::string("--allow-bare-employee-code"));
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
    // With exceptions off, a body that is not JSON gives a discarded value. It is no object, so
    // the token stays empty and the user id 0.
    out.body = Json::parse(reply.body, nullptr, false);
    if (out.body.is_object() && out.body.value("success", false)) {
        out.token = out.body.value("token", "");
        // The fixture knows the signing secret, so it reads the user id the way the server does.
        const server::TokenService tokens(testSecret, std::chrono::hours(12));
        // A token that does not verify at this request time also gives 0.
        out.userId = tokens.verify(out.token, now).value_or(0);
    }
    return out;
}

ApiTest::Login ApiTest::user(const std::string& employee) {
    Login l = login(employee);
    // EXPECT and not ASSERT, because ASSERT cannot be used in a function that returns a value.
    EXPECT_EQ(l.status, 200) << l.body.dump();
    EXPECT_FALSE(l.token.empty()) << employee;
    return l;
}

Reply ApiTest::post(const std::string& path, const Fields& fields, const std::string& token,
                    std::int64_t now, const std::vector<std::string>& headers) {
    RequestOptions options;
    options.headers = headers;
    options.headers.push_back("X-Test-Now: " + std::to_string(now));
    // An empty token means no Authorization header, not an empty one.
    if (!token.empty())
        options.headers.push_back("Authorization: Bearer " + token);
    return postForm(base + path, fields, options);
}

Json ApiTest::postJson(const std::string& path, const Fields& fields, const std::string& token,
                       std::int64_t now) {
    return Json::parse(post(path, fields, token, now).body, nullptr, false);
}

void ApiTest::record(const std::function<void(server::Store&)>& write) {
    {
        auto store = server::openStore(database->db(), dir.path() / "data", 1);
        write(*store);
    }
    startServer(extra_);
}

std::vector<int> ApiTest::winningPicks(std::int64_t seed, int gameType) {
    auto store = server::openStore(database->db(), dir.path() / "data", 1);
    std::vector<game::CardRecord> catalogue;
    for (const server::Card& card : store->activeCards()) {
        game::CardRecord r;
        r.id = game::CardId(static_cast<std::int32_t>(card.id));
        r.values = {static_cast<float>(card.startPrice),   static_cast<float>(card.maximumRange),
                    static_cast<float>(card.chargingTime), static_cast<float>(card.batteryCapacity),
                    static_cast<float>(card.power),        static_cast<float>(card.bootCapacity)};
        catalogue.push_back(r);
    }
    int count = 0;
    for (const auto& [key, value] : store->gameSettings()) {
        if (key == (gameType == 1 ? "mini" : "classic"))
            count = std::stoi(value);
    }
    // A search over the user's picks, the computer's coming from the seed: the first line of
    // play that ends with the user holding every card.
    std::vector<int> line;
    int budget = 200000;
    std::function<bool()> search = [&]() -> bool {
        if (--budget < 0)
            return false;
        const game::SoloReplay r =
            game::ReplaySoloMatch(catalogue, count, static_cast<std::uint64_t>(seed), line);
        if (!r.valid)
            return false;
        if (r.endedByCards)
            return r.userResult == game::RoundResult::WIN;
        if (line.size() > 60)
            return false;
        for (int pick = 0; pick < 6; ++pick) {
            line.push_back(pick);
            if (search())
                return true;
            line.pop_back();
        }
        return false;
    };
    return search() ? line : std::vector<int>{};
}

Reply ApiTest::soloWin(const Login& who, std::int64_t startAt, std::string* matchId) {
    const std::string me = std::to_string(who.userId);
    const Json start =
        postJson("matchstart", {{"leader_board_type", "1"}, {"user_id", me}, {"game_type", "1"}},
                 who.token, startAt);
    const std::string id = start.value("match_id", "");
    if (matchId)
        *matchId = id;
    const std::vector<int> picks =
        winningPicks(std::stoll(start.value("seed", std::string("0"))), 1);
    std::string text;
    for (std::size_t i = 0; i < picks.size(); ++i)
        text += (i ? "," : "") + std::to_string(picks[i]);
    return post("matchwin",
                {{"leader_board_type", "1"}, {"user_id", me}, {"match_id", id}, {"picks", text}},
                who.token, startAt + 600);
}

std::optional<std::pair<std::int64_t, std::int64_t>> ApiTest::counters(std::int64_t userId,
                                                                       int scope) {
    // Asks without a token, so the list is not narrowed to one dealership or brand.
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
