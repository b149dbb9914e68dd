// The online fixture: services with a catalogue of chosen timings, and signed-in clients.
#include "online_fixture.h"

#include "http_client.h"

#include <chrono>
#include <fstream>
#include <future>
#include <regex>
#include <sstream>
#include <vector>

namespace testkit {

namespace fs = std::filesystem;

// Nothing starts here: a test first chooses its timings, secret, port or settings, then calls
// StartServices itself.
void OnlineTest::SetUp() {}

void OnlineTest::TearDown() {
    // A failed test shows the end of each client's log, which the temporary folder takes along.
    if (HasFailure()) {
        for (int n = 1; n <= clients; ++n) {
            std::ifstream log(dir.path() / ("client" + std::to_string(n) + ".err"));
            std::vector<std::string> lines;
            for (std::string line; std::getline(log, line);)
                lines.push_back(line);
            std::string tail;
            // Keeps the last 40 lines: a log of 100 starts at index 60, one of 12 at index 0. The
            // size check comes first because the subtraction is unsigned and would wrap for a
            // short log.
            for (std::size_t i = lines.size() > 40 ? lines.size() - 40 : 0; i < lines.size(); ++i)
                tail += "  " + lines[i] + "\n";
            ADD_FAILURE() << "client " << n << "'s log ends:\n" << tail;
        }
        if (server) {
            const std::string err = server->stderrText();
            ADD_FAILURE() << "the server's log ends:\n"
                          << err.substr(err.size() > 3000 ? err.size() - 3000 : 0);
        }
    }
    server.reset();
    standin.reset();
}

void OnlineTest::StartServices(const Timings& timings) {
    const fs::path assets = WriteAssets(timings);
    StartStandin();
    server = std::make_unique<ServerProcess>(
        DUELVANE_SERVER_BIN,
        std::vector<std::string>{"--port", std::to_string(serverPort), "--data",
                                 (dir.path() / "data").string(), "--assets", assets.string(),
                                 "--allow-bare-employee-code", "--test-match-seed", "7",
                                 "--operator-api", standin->baseUrl() + "/api/"},
        dir.path(), std::vector<std::string>{"DUELVANE_TOKEN_SECRET=" + tokenSecret});
}

void OnlineTest::StartStandin() {
    if (!standin) {
        standin = std::make_unique<ServerProcess>(
            DUELVANE_STANDIN_BIN,
            std::vector<std::string>{"--port", "0", "--directory",
                                     DUELVANE_ASSETS_DIR "/operator/directory.json", "--logos",
                                     DUELVANE_ASSETS_DIR "/logos"},
            dir.path());
    }
}

fs::path OnlineTest::WriteAssets(const Timings& timings) {
    // The server reads its catalogue from the assets folder: the same pictures, another seed.
    const fs::path assets = dir.path() / "assets";
    fs::create_directories(assets / "catalogue");
    for (const auto& entry : fs::directory_iterator(DUELVANE_ASSETS_DIR)) {
        if (entry.path().filename() != "catalogue" && !fs::exists(assets / entry.path().filename()))
            fs::create_directory_symlink(entry.path(), assets / entry.path().filename());
    }
    const fs::path source = fs::path(DUELVANE_ASSETS_DIR) / "catalogue";
    for (const auto& entry : fs::directory_iterator(source)) {
        if (entry.path().filename() != "seed.json" &&
            !fs::exists(assets / "catalogue" / entry.path().filename()))
            fs::create_symlink(entry.path(), assets / "catalogue" / entry.path().filename());
    }
    std::ifstream in(source / "seed.json");
    nlohmann::json seed = nlohmann::json::parse(in);
    seed["global_game_setting"]["game_timer"] = timings.gameTimer;
    seed["global_game_setting"]["round_timer"] = timings.roundTimer;
    seed["global_game_setting"]["mini"] = timings.mini;
    if (timings.cards > 0) {
        const nlohmann::json own = seed["cards"];
        nlohmann::json cards = nlohmann::json::array();
        for (int i = 0; i < timings.cards; ++i) {
            nlohmann::json card = own[static_cast<std::size_t>(i) % own.size()];
            card["id"] = i + 1;
            card["name"] = card["name"].get<std::string>() + " " + std::to_string(i + 1);
            cards.push_back(std::move(card));
        }
        seed["cards"] = std::move(cards);
    }
    if (timings.editCards)
        timings.editCards(seed["cards"]);
    std::ofstream(assets / "catalogue" / "seed.json") << seed.dump();
    return assets;
}

// Takes one "Key = value" per line and writes an edited copy into the temporary folder. Only
// clients started afterwards get it, as Client passes the path on the command line.
void OnlineTest::UseMatchSettings(const std::string& replacements) {
    std::ifstream in(DUELVANE_SOURCE_DIR "/duelvane.toml");
    std::stringstream text;
    text << in.rdbuf();
    std::string toml = text.str();
    std::istringstream lines(replacements);
    for (std::string line; std::getline(lines, line);) {
        // The key is the text up to the first space. For "PlayerRoomWaitTime = 2.0" the pattern
        // matches that key at a line start and its value up to a # or the line's end, so a
        // trailing comment survives. The key is matched in whatever section it stands, and one
        // that is not found changes nothing.
        const std::string key = line.substr(0, line.find(' '));
        if (!key.empty())
            toml = std::regex_replace(toml, std::regex("\\n" + key + " = [^\\n#]*"),
                                      "\n" + line + " ");
    }
    config = (dir.path() / "duelvane.toml").string();
    std::ofstream(config) << toml;
}

std::pair<int, int> OnlineTest::PlayedAndWon(const std::string& scope, int userId) {
    Reply r = postForm((front.empty() ? server->baseUrl() : front) + "/v1/api/leaderboard",
                       {{"leader_board_type", scope}});
    nlohmann::json j = nlohmann::json::parse(r.body, nullptr, false);
    if (j.is_discarded() || !j.contains("data"))
        return {-1, -1};
    for (const auto& row : j["data"]) {
        if (row.value("id", 0) == userId)
            return {row.value("played", 0), row.value("won", 0)};
    }
    return {0, 0};
}

void OnlineTest::StopServer() {
    // The object stays in place, so TearDown can still show the stopped server's log.
    server->stop();
}

std::unique_ptr<DrivenClient> OnlineTest::Client(const std::string& employee,
                                                 std::vector<std::string> extraFlags,
                                                 const std::string& roomUrl,
                                                 const std::string& chatUrl) {
    const int n = ++clients;
    const std::string base = front.empty() ? server->baseUrl() : front;
    const std::string ws = "ws" + base.substr(4);
    std::vector<std::string> args = {
        "--api-base",     base + "/v1/api/",
        "--operator-api", standin->baseUrl() + "/api/",
        "--room-url",     roomUrl.empty() ? ws + "/rooms" : roomUrl,
        "--chat-url",     chatUrl.empty() ? ws + "/chat" : chatUrl,
        "--data",         (dir.path() / ("client" + std::to_string(n))).string(),
        "--config",       config,
        "--launch-data",  "{\"EmployeeId\":\"" + employee + "\"}"};
    args.insert(args.end(), extraFlags.begin(), extraFlags.end());
    auto c = std::make_unique<DrivenClient>(DUELVANE_CLIENT_BIN, args,
                                            dir.path() / ("client" + std::to_string(n) + ".err"));
    // Signed in, the catalogue and its pictures in, the menu up, and the chat link up: a driven
    // client runs frames only while a command runs, so on a busy machine its link could still be
    // on its way when the test's first message is sent to it, and that message would be lost.
    c->Must({{"cmd", "until"}, {"path", "Canvas/Loading"}, {"active", true}, {"timeout", 60}});
    c->Must({{"cmd", "until"}, {"path", "Canvas/Loading"}, {"active", false}, {"timeout", 90}});
    c->Must(
        {{"cmd", "until_online"}, {"field", "/chat/connected"}, {"equals", true}, {"timeout", 30}});
    return c;
}

nlohmann::json OnlineTest::UntilState(DrivenClient& c, const std::string& field,
                                      const nlohmann::json& equals, double timeout) {
    return c.Must(
        {{"cmd", "until_state"}, {"field", field}, {"equals", equals}, {"timeout", timeout}});
}

nlohmann::json OnlineTest::UntilOnline(DrivenClient& c, const std::string& field,
                                       const nlohmann::json& equals, double timeout) {
    return c.Must(
        {{"cmd", "until_online"}, {"field", field}, {"equals", equals}, {"timeout", timeout}});
}

std::pair<nlohmann::json, nlohmann::json> OnlineTest::Both(DrivenClient& a,
                                                           const nlohmann::json& toA,
                                                           DrivenClient& b,
                                                           const nlohmann::json& toB) {
    // B's command runs on a second thread while A's runs on this one, so a and b must be different
    // clients. Failed answers are returned for the caller to check.
    auto second = std::async(std::launch::async, [&] { return b.Send(toB); });
    nlohmann::json first = a.Send(toA);
    return {first, second.get()};
}

nlohmann::json OnlineTest::IdleCommand(double seconds) {
    return {{"cmd", "until_state"}, {"field", "/idle"}, {"equals", true}, {"timeout", seconds}};
}

void OnlineTest::Idle(DrivenClient& c, double seconds) {
    // The wait is meant to run into its timeout, so the answer is not checked.
    c.Send(IdleCommand(seconds));
}

void OnlineTest::BothUntilState(DrivenClient& a, DrivenClient& b, const std::string& field,
                                const nlohmann::json& equals, double timeout) {
    // Short steps, so that the client that gets there first keeps running frames (and its links
    // alive) while the other is still on its way.
    auto step = [&](bool done) {
        return done ? IdleCommand(0.25)
                    : nlohmann::json{{"cmd", "until_state"},
                                     {"field", field},
                                     {"equals", equals},
                                     {"timeout", 0.25}};
    };
    bool doneA = false, doneB = false;
    nlohmann::json ra, rb;
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeout);
    while (!(doneA && doneB) && std::chrono::steady_clock::now() < end) {
        std::tie(ra, rb) = Both(a, step(doneA), b, step(doneB));
        // Once reached, the value counts even if the field changes later, so the two clients need
        // not hold it at the same moment. The one that is done only idles from then on.
        doneA = doneA || ra.value("ok", false);
        doneB = doneB || rb.value("ok", false);
    }
    // These checks do not stop the test, so a caller that needs the state must look at
    // HasFailure() before going on.
    EXPECT_TRUE(doneA) << "A: " << field << " never held " << equals.dump() << ": " << ra.dump();
    EXPECT_TRUE(doneB) << "B: " << field << " never held " << equals.dump() << ": " << rb.dump();
}

std::string OnlineTest::Host(DrivenClient& a, const std::string& scope, const std::string& type,
                             const std::string& opponentUserId) {
    a.Must({{"cmd", "SetGame"}, {"value", scope}});
    a.Must({{"cmd", "SetGameType"}, {"value", type}});
    // The room is created from the lobby, so hosting waits for it; the name is read only once A is
    // in the room.
    UntilOnline(a, "/in_lobby", true);
    a.Must({{"cmd", "host"}, {"user_id", opponentUserId}});
    UntilOnline(a, "/in_room", true);
    return Online(a)["room"];
}

std::string OnlineTest::HostAndJoin(DrivenClient& a, DrivenClient& b, const std::string& scope,
                                    const std::string& type, const std::string& opponentUserId) {
    const std::string room = Host(a, scope, type, opponentUserId);
    // Returns without waiting for B to be in the room; callers wait for the match state instead.
    b.Must({{"cmd", "join"}, {"room", room}});
    return room;
}

// Both states should be taken when the round has settled on both devices, since a snapshot from
// the middle of a round may differ without any error.
void ExpectMirrored(const nlohmann::json& a, const nlohmann::json& b, const std::string& when) {
    EXPECT_EQ(a["myPlayer"]["hand"], b["opponentPlayer"]["hand"]) << when;
    EXPECT_EQ(a["opponentPlayer"]["hand"], b["myPlayer"]["hand"]) << when;
    EXPECT_EQ(a["round"], b["round"]) << when;
}

}  // namespace testkit
