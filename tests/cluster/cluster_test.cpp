// Three duelvane-server nodes on one PostgreSQL and one Redis behind nginx, as scripts/cluster
// starts them on loopback: the same answers from every node, chat between nodes, whole matches
// through the front, and a node killed mid-match and started again.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include "harness.h"
#include "http_client.h"
#include "online_fixture.h"
#include "server/auth/token_service.h"

namespace testkit {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

constexpr int kNodes = 3;

class Cluster : public OnlineTest {
  protected:
    void StartCluster(const Timings& timings, std::vector<std::string> nodeFlags = {}) {
        const fs::path assets = WriteAssets(timings);
        StartStandin();
        clusterDir = dir.path() / "cluster";
        std::string command = std::string("DUELVANE_BIN_DIR=") +
                              fs::path(DUELVANE_SERVER_BIN).parent_path().parent_path().string() +
                              " " DUELVANE_SOURCE_DIR "/scripts/cluster up " +
                              std::to_string(kNodes) + " --dir " + clusterDir.string() +
                              " --owner " + std::to_string(::getpid()) + " --operator-api " +
                              standin->baseUrl() + "/api/ -- --assets " + assets.string();
        for (const auto& flag : nodeFlags)
            command += " " + flag;
        const std::string log = (dir.path() / "cluster-up.log").string();
        ASSERT_EQ(std::system((command + " >" + log + " 2>&1").c_str()), 0) << Slurp(log);
        front = Setting("FRONT");
        ASSERT_EQ(front.rfind("http://127.0.0.1:", 0), 0u) << front;
        std::ifstream secretFile(clusterDir / "token-secret");
        std::getline(secretFile, secret);
    }

    void TearDown() override {
        if (HasFailure() && !clusterDir.empty()) {
            for (int i = 1; i <= kNodes; ++i) {
                const std::string text =
                    Slurp((clusterDir / ("node" + std::to_string(i) + ".log")));
                ADD_FAILURE() << "node " << i << "'s log ends:\n"
                              << text.substr(text.size() > 2500 ? text.size() - 2500 : 0);
            }
        }
        if (!clusterDir.empty())
            Script("down");
        OnlineTest::TearDown();
    }

    static std::string Slurp(const fs::path& file) {
        std::ifstream in(file);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // The last value of KEY in the cluster's state file.
    std::string Setting(const std::string& key) const {
        std::ifstream in(clusterDir / "cluster.env");
        std::string value;
        for (std::string line; std::getline(in, line);) {
            if (line.rfind(key + "=", 0) == 0)
                value = line.substr(key.size() + 1);
        }
        return value;
    }

    int Script(const std::string& args) {
        return std::system((std::string("DUELVANE_BIN_DIR=") +
                            fs::path(DUELVANE_SERVER_BIN).parent_path().parent_path().string() +
                            " " DUELVANE_SOURCE_DIR "/scripts/cluster " + args + " --dir " +
                            clusterDir.string() + " >>" +
                            (dir.path() / "cluster-script.log").string() + " 2>&1")
                               .c_str());
    }

    std::string Node(int i) const {
        return "http://127.0.0.1:" + Setting("NODE" + std::to_string(i) + "_PORT");
    }
    std::string NodeWs(int i, const std::string& path) const {
        return "ws" + Node(i).substr(4) + path;
    }

    std::string Token(std::int64_t user) const {
        return server::TokenService(secret, std::chrono::hours(1)).issue(user);
    }

    // Whether node i holds the room: a stranger's join there is refused as full or reserved
    // rather than as a room it does not know.
    bool HoldsRoom(int i, const std::string& room) {
        tests::RoomRecorder rec;
        net::RoomClient probe(&rec, tests::fastClient());
        rec.client = &probe;
        probe.connect(NodeWs(i, "/rooms"), "duelvane-rooms", "v1", "Probe", Token(990 + i));
        EXPECT_TRUE(tests::pumpUntil({&probe}, [&] { return rec.has("connected"); }));
        probe.joinLobby();
        EXPECT_TRUE(tests::pumpUntil({&probe}, [&] { return rec.has("lobby"); }));
        probe.join(room);
        bool answered = tests::pumpUntil({&probe}, [&] {
            for (const auto& e : rec.events) {
                if (e.rfind("failed", 0) == 0 || e.rfind("joined", 0) == 0)
                    return true;
            }
            return false;
        });
        EXPECT_TRUE(answered);
        const bool unknown = rec.has("failed 1 Room not found.");
        probe.disconnect();
        tests::pumpFor({&probe}, std::chrono::milliseconds(50));
        return answered && !unknown;
    }

    int RoomNode(const std::string& room) {
        for (int i = 1; i <= kNodes; ++i) {
            if (HoldsRoom(i, room))
                return i;
        }
        return 0;
    }

    // Signs in through the given base address; the user's token.
    static std::string SignIn(const std::string& base, const std::string& employee) {
        Reply r = postForm(base + "/v1/api/userlogin", {{"employee_id", employee}});
        EXPECT_EQ(r.status, 200) << r.body;
        return json::parse(r.body, nullptr, false).value("token", "");
    }

    static RequestOptions Bearer(const std::string& token) {
        RequestOptions o;
        o.headers.push_back("Authorization: Bearer " + token);
        return o;
    }

    fs::path clusterDir;
    std::string secret;
};

// A user's {played, won} in a scope's board as one node (or the front) answers it.
std::pair<int, int> Row(const std::string& base, const std::string& scope, int userId) {
    Reply r = postForm(base + "/v1/api/leaderboard", {{"leader_board_type", scope}});
    json j = json::parse(r.body, nullptr, false);
    if (j.is_discarded() || !j.contains("data"))
        return {-1, -1};
    for (const auto& row : j["data"]) {
        if (row.value("id", 0) == userId)
            return {row.value("played", 0), row.value("won", 0)};
    }
    return {0, 0};
}

template <class Check>
bool Eventually(Check check, std::chrono::milliseconds timeout = std::chrono::milliseconds(3000)) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < end) {
        if (check())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return check();
}

TEST_F(Cluster, EveryNodeAnswersAlikeForResultsPresenceAndTheSignInLimit) {
    // The periodic reload is off: only the store's change feed can bring another node's result.
    ASSERT_NO_FATAL_FAILURE(StartCluster({}, {"--leaderboard-reload-seconds", "0"}));
    const std::string token = SignIn(front, "E1001");
    ASSERT_FALSE(token.empty());
    // Every node has built (and tagged) its board before the result lands elsewhere. A solo
    // match's start report is the result a device records by itself (an online match's are the
    // room service's): one more played in the solo scope.
    std::map<int, std::string> tags;
    for (int i = 1; i <= kNodes; ++i) {
        Reply r = postForm(Node(i) + "/v1/api/leaderboard", {{"leader_board_type", "1"}});
        tags[i] = header(r, "etag");
        EXPECT_EQ(Row(Node(i), "1", 101), (std::pair{0, 0}));
    }
    for (int round = 1; round <= 3; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        // A solo match's start, recorded through node `round` (a played match the server saw;
        // a win counts only through a replay of the match), read through every node and the
        // front.
        const std::string at = Node(round);
        Reply start = postForm(at + "/v1/api/matchstart",
                               {{"leader_board_type", "1"}, {"user_id", "101"}}, Bearer(token));
        ASSERT_EQ(start.status, 200) << start.body;
        for (int i = 1; i <= kNodes; ++i) {
            EXPECT_TRUE(Eventually([&] {
                return Row(Node(i), "1", 101) == std::pair{round, 0};
            })) << "node "
                << i << " shows " << Row(Node(i), "1", 101).first;
            // The node's cached reply went stale with the other node's commit.
            RequestOptions conditional;
            conditional.headers.push_back("If-None-Match: " + tags[i]);
            Reply again = postForm(Node(i) + "/v1/api/leaderboard", {{"leader_board_type", "1"}},
                                   conditional);
            EXPECT_EQ(again.status, 200) << "node " << i;
            tags[i] = header(again, "etag");
        }
        EXPECT_EQ(Row(front, "1", 101), (std::pair{round, 0}));
    }

    // Presence set through one node lists the user on the others.
    const std::string other = SignIn(front, "E1005");
    ASSERT_EQ(
        postForm(Node(1) + "/v1/api/set-online-status", {{"user_id", "101"}}, Bearer(token)).status,
        200);
    for (int i = 2; i <= kNodes; ++i) {
        Reply r =
            postForm(Node(i) + "/v1/api/get-online-users",
                     {{"user_id", "105"}, {"online_player_type", "2"}, {"uno_id", "UNO-1001"}},
                     Bearer(other));
        EXPECT_NE(r.body.find("\"user_id\":\"101\""), std::string::npos)
            << "node " << i << ": " << r.body;
    }

    // The sign-in limit (10 a minute per employee) counts the attempts made on every node.
    int allowed = 1;  // E1001's sign-in above
    for (int attempt = 0; attempt < 12; ++attempt) {
        Reply r =
            postForm(Node(attempt % kNodes + 1) + "/v1/api/userlogin", {{"employee_id", "E1001"}});
        if (r.status == 200) {
            ++allowed;
        } else {
            EXPECT_EQ(r.status, 429) << r.body;
            EXPECT_FALSE(header(r, "retry-after").empty());
        }
    }
    EXPECT_EQ(allowed, 10) << "ten attempts in the window, whichever nodes took them";
    EXPECT_EQ(postForm(front + "/v1/api/userlogin", {{"employee_id", "E1001"}}).status, 429);
}

struct Chatter {
    tests::ChatRecorder rec;
    net::ChatClient client{&rec, tests::fastClient()};
};

TEST_F(Cluster, ChatCrossesNodesInOrderAndOnceWithPresenceSeenByEveryNode) {
    ASSERT_NO_FATAL_FAILURE(StartCluster({}));
    auto connect = [&](int node, std::int64_t user) {
        auto c = std::make_unique<Chatter>();
        c->client.connect(NodeWs(node, "/chat"), "duelvane-chat", "v1", Token(user));
        EXPECT_TRUE(tests::pumpUntil({&c->client}, [&] { return c->rec.has("connected"); }));
        return c;
    };
    auto alice = connect(1, 42);
    auto bobPhone = connect(2, 7);
    auto bobTablet = connect(3, 7);
    auto pumpAll = [&](auto done) {
        return tests::pumpUntil({&alice->client, &bobPhone->client, &bobTablet->client}, done);
    };
    // A message to a user connected nowhere is not delivered, and is not numbered.
    const std::uint64_t lost = alice->client.sendPrivate("55", "anyone?");
    ASSERT_TRUE(
        pumpAll([&] { return alice->rec.has("sent " + std::to_string(lost) + " not-delivered"); }));

    // Fewer than the chat service lets one sender write in its window (kSenderLimit).
    constexpr int kMessages = 15;
    std::uint64_t last = 0;
    for (int n = 1; n <= kMessages; ++n)
        last = alice->client.sendPrivate("7", "invite " + std::to_string(n));
    ASSERT_TRUE(pumpAll([&] {
        return bobPhone->rec.messages.size() >= kMessages &&
               bobTablet->rec.messages.size() >= kMessages &&
               alice->rec.messages.size() >= kMessages &&
               alice->rec.has("sent " + std::to_string(last) + " delivered");
    }));
    tests::pumpFor({&alice->client, &bobPhone->client, &bobTablet->client},
                   std::chrono::milliseconds(200));
    for (auto* rec : {&bobPhone->rec, &bobTablet->rec, &alice->rec}) {
        ASSERT_EQ(rec->messages.size(), static_cast<std::size_t>(kMessages)) << "each copy once";
        for (int n = 1; n <= kMessages; ++n) {
            const auto& m = rec->messages[static_cast<std::size_t>(n - 1)];
            EXPECT_EQ(m.from, "42");
            EXPECT_EQ(m.channel, "42:7");
            EXPECT_EQ(m.number, static_cast<std::uint64_t>(n));
            EXPECT_EQ(m.text, "invite " + std::to_string(n));
        }
    }
    // The answer goes back across the nodes the same way, numbered on after them.
    bobTablet->client.sendPrivate("42", "ok");
    ASSERT_TRUE(pumpAll([&] { return alice->rec.messages.size() == kMessages + 1; }));
    EXPECT_EQ(alice->rec.messages.back().number, static_cast<std::uint64_t>(kMessages + 1));

    // Once both of Bob's connections are gone, on their two nodes, Alice's node knows it.
    bobPhone->client.disconnect();
    bobTablet->client.disconnect();
    tests::pumpFor({&bobPhone->client, &bobTablet->client}, std::chrono::milliseconds(100));
    bool refused = false;
    for (int tries = 0; tries < 20 && !refused; ++tries) {
        const std::uint64_t seq = alice->client.sendPrivate("7", "still there?");
        tests::pumpUntil({&alice->client}, [&] {
            return alice->rec.has("sent " + std::to_string(seq) + " not-delivered") ||
                   alice->rec.has("sent " + std::to_string(seq) + " delivered");
        });
        refused = alice->rec.has("sent " + std::to_string(seq) + " not-delivered");
    }
    EXPECT_TRUE(refused);
}

// A link of a room that is cut comes back through the front to the room's node and resumes its
// session: the calls made meanwhile arrive once and in order, and nobody sees a leave.
TEST_F(Cluster, ACutLinkResumesThroughTheFrontIntoItsRoom) {
    ASSERT_NO_FATAL_FAILURE(StartCluster({}));
    struct Device {
        tests::RoomRecorder rec;
        net::RoomClient client{&rec, tests::fastClient()};
    };
    Device a, b;
    a.rec.client = &a.client;
    b.rec.client = &b.client;
    const std::string room = "Resume" + std::to_string(::getpid());
    const std::string url = "ws" + front.substr(4) + "/rooms?room=" + room;
    a.client.connect(url, "duelvane-rooms", "v1", "A", Token(701));
    b.client.connect(url, "duelvane-rooms", "v1", "B", Token(702));
    auto pump = [&](auto done) { return tests::pumpUntil({&a.client, &b.client}, done); };
    ASSERT_TRUE(pump([&] { return a.rec.has("connected") && b.rec.has("connected"); }));
    a.client.joinLobby();
    b.client.joinLobby();
    ASSERT_TRUE(pump([&] { return a.rec.has("lobby") && b.rec.has("lobby"); }));
    net::RoomOptions duel;
    duel.maxPlayers = 2;
    a.client.createOrJoin(room, duel);
    ASSERT_TRUE(pump([&] { return a.client.inRoom(); }));
    b.client.join(room);
    ASSERT_TRUE(pump([&] { return b.client.inRoom() && a.rec.has("entered 2:702:B"); }));
    const int node = RoomNode(room);
    ASSERT_NE(node, 0);

    for (int cut = 0; cut < 3; ++cut) {
        SCOPED_TRACE("cut " + std::to_string(cut));
        (cut % 2 == 0 ? a : b).client.abortLink();
        for (int i = 0; i < 5; ++i) {
            a.client.rpc("Pick", {cut * 5 + i});
            b.client.rpc("Move", {cut * 5 + i});
        }
        ASSERT_TRUE(pump([&] {
            return b.rec.has("rpc 1 Pick(" + std::to_string(cut * 5 + 4) + ")") &&
                   a.rec.has("rpc 2 Move(" + std::to_string(cut * 5 + 4) + ")") &&
                   !a.client.isResuming() && !b.client.isResuming();
        }));
    }
    tests::pumpFor({&a.client, &b.client}, std::chrono::milliseconds(200));
    std::vector<std::string> picks;
    for (const auto& e : b.rec.events) {
        if (e.rfind("rpc 1 Pick", 0) == 0)
            picks.push_back(e);
        EXPECT_EQ(e.rfind("left", 0), std::string::npos) << e;
    }
    ASSERT_EQ(picks.size(), 15u) << "each call once";
    for (int i = 0; i < 15; ++i)
        EXPECT_EQ(picks[static_cast<std::size_t>(i)], "rpc 1 Pick(" + std::to_string(i) + ")");
    for (const auto& e : a.rec.events)
        EXPECT_EQ(e.rfind("left", 0), std::string::npos) << e;
    EXPECT_TRUE(HoldsRoom(node, room)) << "the room stayed on its node";
}

// A whole match between devices whose chat links are on two different nodes: the invitation
// crosses between them, the room links come in through the front, the results are stored.
TEST_F(Cluster, AnInvitationFromOneNodeToAnotherPlaysAWholeMatchThroughTheFront) {
    ASSERT_NO_FATAL_FAILURE(StartCluster({.gameTimer = "0.40", .roundTimer = "0.08", .mini = 5}));
    auto bot = Client("E1005", {"--bot"}, "", NodeWs(2, "/chat"));
    auto a = Client("E1001", {"--autoplay"}, "", NodeWs(1, "/chat"));
    // The bot accepts the invitation that reached it through the other node.
    const std::string room = Host(*a, "DEALERSHIP", "MINI", "105");
    BothUntilState(*a, *bot, "/gameState", "PLAY", 30);
    // Both devices' room links reached the room's one node.
    EXPECT_NE(RoomNode(room), 0);
    BothUntilState(*a, *bot, "/result/shown", true, 120);
    const int resultA = State(*a)["result"]["gameResult"];
    const int resultB = State(*bot)["result"]["gameResult"];
    Idle(*a, 1.5);
    EXPECT_EQ(PlayedAndWon("2", 101), (std::pair{1, resultA == 1 ? 1 : 0}));
    EXPECT_EQ(PlayedAndWon("2", 105), (std::pair{1, resultB == 1 ? 1 : 0}));
}

// SIGKILL on the node of one match: both of its devices say so and go home, the match on another
// node plays to its end, and the node started again takes matches through the front.
TEST_F(Cluster, AKilledNodeEndsItsOwnMatchesAndTheOthersPlayOn) {
    // The first match's devices pick nothing, so it runs on its rounds' time-outs until the
    // kill; the second one plays by itself to its end within the minute.
    ASSERT_NO_FATAL_FAILURE(StartCluster({.gameTimer = "1.00", .roundTimer = "0.08", .mini = 5}));
    auto a = Client("E1001");
    auto b = Client("E1005");
    const std::string roomAB = HostAndJoin(*a, *b, "DEALERSHIP", "MINI", "105");
    BothUntilState(*a, *b, "/gameState", "PLAY", 30);
    const int doomed = RoomNode(roomAB);
    ASSERT_NE(doomed, 0);
    // The second match's room links go straight to another node.
    const int spared = doomed % kNodes + 1;
    auto c = Client("E1002", {"--autoplay"}, NodeWs(spared, "/rooms"));
    auto d = Client("E1006", {"--autoplay"}, NodeWs(spared, "/rooms"));
    HostAndJoin(*c, *d, "DEALERSHIP", "MINI", "106");
    BothUntilState(*c, *d, "/gameState", "PLAY", 30);
    ASSERT_FALSE(HasFailure());

    ASSERT_EQ(::kill(std::stoi(Setting("NODE" + std::to_string(doomed) + "_PID")), SIGKILL), 0);
    const json home = {
        {"cmd", "until_online"}, {"field", "/message/ok"}, {"equals", "HOME"}, {"timeout", 25}};
    Both(*a, home, *b, home);
    for (DrivenClient* x : {a.get(), b.get()}) {
        const std::string text = Online(*x)["message"]["text"];
        EXPECT_NE(text.find("Server disconnected!"), std::string::npos) << text;
    }
    // HOME leads back to the menu on both.
    for (DrivenClient* x : {a.get(), b.get()})
        x->Must({{"cmd", "press"}, {"path", "MessageBox/MsgBox/Box/OkButton"}});
    const json menu = {
        {"cmd", "until"}, {"path", "Canvas/MainContainer"}, {"active", true}, {"timeout", 20}};
    Both(*a, menu, *b, menu);

    // The match on the other node was not disturbed: it reached its result on both devices, and
    // its start, which its room's node recorded, is in the store.
    BothUntilState(*c, *d, "/result/shown", true, 120);
    Idle(*c, 1.5);
    EXPECT_EQ(PlayedAndWon("2", 102).first, 1);
    EXPECT_EQ(PlayedAndWon("2", 106).first, 1);

    // Started again, the node is back in the front's rotation: a room named through the front
    // lands on it before long, and a match played on it reaches its end.
    ASSERT_EQ(Script("start-node " + std::to_string(doomed)), 0);
    bool routed = false;
    for (int tries = 0; tries < 40 && !routed; ++tries) {
        tests::RoomRecorder rec;
        net::RoomClient host(&rec, tests::fastClient());
        rec.client = &host;
        const std::string name = "probe" + std::to_string(tries) + "x" + std::to_string(::getpid());
        host.connect("ws" + front.substr(4) + "/rooms?room=" + name, "duelvane-rooms", "v1", "P",
                     Token(980));
        ASSERT_TRUE(tests::pumpUntil({&host}, [&] { return rec.has("connected"); }));
        host.joinLobby();
        ASSERT_TRUE(tests::pumpUntil({&host}, [&] { return rec.has("lobby"); }));
        net::RoomOptions options;
        options.maxPlayers = 1;
        host.createOrJoin(name, options);
        ASSERT_TRUE(tests::pumpUntil({&host}, [&] { return host.inRoom(); }));
        routed = HoldsRoom(doomed, name);
        host.disconnect();
        tests::pumpFor({&host}, std::chrono::milliseconds(30));
    }
    EXPECT_TRUE(routed) << "no room named through the front reached the restarted node";
    auto e = Client("E1009", {"--autoplay"}, NodeWs(doomed, "/rooms"));
    auto f = Client("E1013", {"--autoplay"}, NodeWs(doomed, "/rooms"));
    const std::string roomEF = HostAndJoin(*e, *f, "DEALERSHIP", "MINI", "113");
    BothUntilState(*e, *f, "/gameState", "PLAY", 30);
    EXPECT_TRUE(HoldsRoom(doomed, roomEF));
}

}  // namespace
}  // namespace testkit
