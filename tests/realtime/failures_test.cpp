// Failure injection: malformed and oversized input, floods, silent peers, cut links, bad HELLOs.
#include <gtest/gtest.h>

#include <msgpack.hpp>

#include <memory>

#include "fault_proxy.h"
#include "harness.h"
#include "raw_peer.h"
#include "test_host.h"

namespace tests {
namespace {

using net::Op;

// A raw message [op, seq, ...] packed by hand, so a test can write what no Writer would.
template <class... T>
std::string pack(T&&... parts) {
    msgpack::sbuffer buf;
    msgpack::packer<msgpack::sbuffer> p(buf);
    p.pack_array(sizeof...(parts));
    (p.pack(parts), ...);
    return std::string(buf.data(), buf.size());
}

struct Player {
    RoomRecorder rec;
    net::RoomClient client;
    explicit Player(net::ClientSettings s = fastClient()) : client(&rec, s) {
        rec.client = &client;
    }
};

// A room with one well-behaved player in it, to show that nothing a faulty session does reaches
// another session or room.
class Faults : public ::testing::Test {
  protected:
    HostOptions options() {
        HostOptions o;
        o.settings = {"realtime_timeout = 1.5"};
        return o;
    }
    TestHost host{options()};
    Player bystander;

    void SetUp() override {
        bystander.client.connect(host.url("/rooms"), "duelvane-rooms", "v1", "Bystander",
                                 host.token("500"));
        ASSERT_TRUE(pumpUntil({&bystander.client}, [&] { return bystander.rec.has("connected"); }));
        bystander.client.joinLobby();
        ASSERT_TRUE(pumpUntil({&bystander.client}, [&] { return bystander.client.inLobby(); }));
        bystander.client.createOrJoin("Calm", net::RoomOptions{});
        ASSERT_TRUE(pumpUntil({&bystander.client}, [&] { return bystander.client.inRoom(); }));
    }

    void expectBystanderUntouched() {
        bystander.client.setProps({{"still", true}});
        EXPECT_TRUE(
            pumpUntil({&bystander.client}, [&] { return bystander.rec.has("props still=true"); }));
        EXPECT_TRUE(bystander.client.isConnected());
        EXPECT_EQ(bystander.client.playerCount(), 1);
    }
};

TEST_F(Faults, ProtocolErrorsEndOnlyTheOffendingSessionWithItsCause) {
    const std::string big(16 * 1024 + 1, 'x');
    std::map<std::string, int> manyKeys;
    for (int i = 0; i < 33; ++i)
        manyKeys["k" + std::to_string(i)] = i;
    std::vector<int> seventeen(17, 1);
    msgpack::sbuffer deep;
    {
        msgpack::packer<msgpack::sbuffer> p(deep);
        p.pack_array(3);
        p.pack(8u);
        p.pack(2u);
        for (int i = 0; i < 40; ++i)
            p.pack_array(1);
        p.pack(1);
    }
    struct Case {
        const char* name;
        std::string bytes;
        bool text = false;
    };
    const Case cases[] = {
        {"a text message", "hello", true},
        {"bytes that are not MessagePack", std::string("\xc1\xc1", 2)},
        {"a map where an array belongs", pack(std::map<std::string, int>{{"op", 2}})},
        {"an unknown op", pack(99u, 2u)},
        {"a skipped seq", pack(2u, 3u)},
        {"a repeated seq", pack(2u, 1u)},
        {"a negative seq", pack(2u, -2)},
        {"a room name that is an int", pack(4u, 2u, 17)},
        {"a missing field", pack(4u, 2u)},
        {"a message over 16 KiB", pack(8u, 2u, std::string("M"), std::vector<std::string>{big})},
        {"a string over 1 KiB", pack(4u, 2u, std::string(1025, 'a'))},
        {"33 property keys", pack(6u, 2u, manyKeys)},
        {"a method name of 65 bytes", pack(8u, 2u, std::string(65, 'm'), std::vector<int>{})},
        {"17 call arguments", pack(8u, 2u, std::string("M"), seventeen)},
        {"a call argument that is a map",
         pack(8u, 2u, std::string("M"), std::vector<std::map<std::string, int>>{{{"a", 1}}})},
        {"an int that does not fit 32 bits",
         pack(8u, 2u, std::string("M"), std::vector<std::int64_t>{1LL << 40})},
        {"nesting far deeper than any message", std::string(deep.data(), deep.size())},
        {"bytes after the message", pack(2u, 2u) + std::string("\x01", 1)},
        {"a call argument that is not UTF-8",
         pack(8u, 2u, std::string("M"), std::vector<std::string>{std::string("ok\xff\xfe")})},
        {"a method name that is an overlong UTF-8 form",
         pack(8u, 2u, std::string("\xc0\xaf"), std::vector<int>{})},
        {"a property value that is a UTF-16 surrogate",
         pack(6u, 2u, std::map<std::string, std::string>{{"k", "\xed\xa0\x80"}})},
        {"a room name cut inside a character", pack(4u, 2u, std::string("Calm\xe2\x82"))},
        {"HELLO again", pack(1u, 2u, std::string("t"), std::string("duelvane-rooms"),
                             std::string("v1"), std::string("n"))},
    };
    for (const Case& c : cases) {
        RawPeer peer(host.port(), "/rooms");
        ASSERT_EQ(peer.hello(host.token("600")), "600") << c.name;
        c.text ? peer.sendText(c.bytes) : peer.sendBinary(c.bytes);
        EXPECT_EQ(peer.readDisconnectCause(), "ProtocolError") << c.name;
        EXPECT_TRUE(peer.closed()) << c.name;
    }
    // Before WELCOME only HELLO is allowed, and its strings are checked like any other.
    RawPeer early(host.port(), "/rooms");
    early.sendBinary(pack(2u, 1u));
    EXPECT_EQ(early.readDisconnectCause(), "ProtocolError");
    RawPeer badNick(host.port(), "/rooms");
    EXPECT_EQ(badNick.hello(host.token("600"), "duelvane-rooms", "Nick\xf5\x80\x80\x80"), "");
    // The chat service: a text that is not UTF-8, a recipient that is no user id.
    const std::string notIds[] = {std::string(65, '1'), "a:b", "", "7 "};
    for (const std::string& to : notIds) {
        RawPeer chat(host.port(), "/chat");
        ASSERT_EQ(chat.hello(host.token("601"), "duelvane-chat"), "601");
        chat.sendBinary(pack(2u, 2u, to, std::string("hi")));
        EXPECT_EQ(chat.readDisconnectCause(), "ProtocolError") << "to '" << to << "'";
    }
    RawPeer chat(host.port(), "/chat");
    ASSERT_EQ(chat.hello(host.token("601"), "duelvane-chat"), "601");
    chat.sendBinary(pack(2u, 2u, std::string("500"), std::string("caf\xe9")));
    EXPECT_EQ(chat.readDisconnectCause(), "ProtocolError");
    expectBystanderUntouched();
}

TEST_F(Faults, HelloIsRefusedWithTheCauseTheClientReports) {
    struct Case {
        const char* name;
        std::string token, appId, version, cause;
    };
    const Case cases[] = {
        {"a forged token", "eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxIn0.c2lnbmF0dXJl", "duelvane-rooms",
         "v1", "AuthenticationFailed"},
        {"no token", "", "duelvane-rooms", "v1", "AuthenticationFailed"},
        {"an expired token", host.token("7", 1000000000), "duelvane-rooms", "v1",
         "AuthenticationFailed"},
        {"another service's id", host.token("7"), "duelvane-chat", "v1", "InvalidAppId"},
        {"another version", host.token("7"), "duelvane-rooms", "v0", "InvalidVersion"},
    };
    for (const Case& c : cases) {
        Player p;
        p.client.connect(host.url("/rooms"), c.appId, c.version, "N", c.token);
        ASSERT_TRUE(pumpUntil({&p.client}, [&] { return !p.rec.events.empty(); })) << c.name;
        EXPECT_EQ(p.rec.events, std::vector<std::string>{"disconnected " + c.cause}) << c.name;
        EXPECT_FALSE(p.client.isConnected());
    }
}

TEST_F(Faults, ASilentSessionTimesOutOnTheServerAndLeavesItsRoom) {
    RawPeer quiet(host.port(), "/rooms");
    ASSERT_EQ(quiet.hello(host.token("601")), "601");
    quiet.sendBinary(pack(2u, 2u));  // JOIN_LOBBY
    ASSERT_TRUE(quiet.read());       // LOBBY_JOINED
    quiet.sendBinary(pack(4u, 3u, std::string("Calm")));
    ASSERT_TRUE(
        pumpUntil({&bystander.client}, [&] { return bystander.client.playerCount() == 2; }));
    // No PING from here on: the server ends the session and the room sees the player leave.
    EXPECT_TRUE(
        pumpUntil({&bystander.client}, [&] { return bystander.rec.has("left 2 master=1"); }));
    EXPECT_EQ(quiet.readDisconnectCause(), "ServerTimeout");
    // A connection that never says HELLO is ended the same way.
    RawPeer mute(host.port(), "/rooms");
    EXPECT_EQ(mute.readDisconnectCause(), "ServerTimeout");
}

TEST_F(Faults, AFloodIsAProtocolErrorAndTheOthersSeeTheFlooderLeave) {
    Player flooder;
    flooder.client.connect(host.url("/rooms"), "duelvane-rooms", "v1", "F", host.token("602"));
    ASSERT_TRUE(pumpUntil({&flooder.client}, [&] { return flooder.rec.has("connected"); }));
    flooder.client.joinLobby();
    flooder.client.join("Calm");
    ASSERT_TRUE(
        pumpUntil({&flooder.client, &bystander.client}, [&] { return flooder.client.inRoom(); }));
    for (int i = 0; i < 700; ++i)
        flooder.client.rpc("Spam", {i});
    ASSERT_TRUE(pumpUntil({&flooder.client, &bystander.client},
                          [&] { return flooder.rec.has("disconnected ProtocolError"); }));
    EXPECT_TRUE(
        pumpUntil({&bystander.client}, [&] { return bystander.rec.has("left 2 master=1"); }));
    expectBystanderUntouched();
}

TEST_F(Faults, APeerThatDoesNotReadIsDroppedNotBufferedWithoutEnd) {
    TestHost tight(HostOptions{{"realtime_queue_limit = 8", "realtime_rate_limit = 0"}});
    RawPeer deaf(tight.port(), "/rooms");
    ASSERT_EQ(deaf.hello(tight.token("603")), "603");
    deaf.sendBinary(pack(2u, 2u));
    ASSERT_TRUE(deaf.read());
    Player talker;
    talker.client.connect(tight.url("/rooms"), "duelvane-rooms", "v1", "T", tight.token("604"));
    ASSERT_TRUE(pumpUntil({&talker.client}, [&] { return talker.rec.has("connected"); }));
    talker.client.joinLobby();
    talker.client.createOrJoin("Loud", net::RoomOptions{});
    ASSERT_TRUE(pumpUntil({&talker.client}, [&] { return talker.client.inRoom(); }));
    deaf.sendBinary(pack(4u, 3u, std::string("Loud")));
    ASSERT_TRUE(pumpUntil({&talker.client}, [&] { return talker.client.playerCount() == 2; }));
    // The deaf peer reads nothing more. Calls near the message limit fill the socket buffers,
    // then its queue; one per frame keeps the talker's own link from backing up on a busy machine.
    const net::Args bulk(15, std::string(1000, 'z'));
    const bool dropped = pumpUntil(
        {&talker.client},
        [&] {
            talker.client.rpc("Big", bulk);
            return talker.rec.has("left 2 master=1");
        },
        std::chrono::milliseconds(20000));
    EXPECT_TRUE(dropped);
    EXPECT_TRUE(talker.client.isConnected());
}

// A link cut at each step of a session that was not opened as resumable: the client notices on
// its own heartbeat, the room sees the player leave, and a new connection afterwards works.
TEST_F(Faults, ALinkCutAtEachStepIsNoticedOnBothSides) {
    enum Step { BeforeUpgrade, AfterUpgrade, Connected, InLobby, InRoom, AfterCall };
    const char* names[] = {"before the upgrade", "after the upgrade", "connected",
                           "in the lobby",       "in the room",       "after a call"};
    for (bool silent : {true, false}) {
        for (int step = BeforeUpgrade; step <= AfterCall; ++step) {
            SCOPED_TRACE(std::string(names[step]) + (silent ? ", silent" : ", reset"));
            FaultProxy proxy(host.port());
            net::ClientSettings once = fastClient();
            once.resume = false;
            Player p(once);
            if (step == BeforeUpgrade)
                proxy.stall();
            // The server's WELCOME never comes back.
            if (step == AfterUpgrade)
                proxy.cutAfterHandshake(silent);
            p.client.connect(proxy.url("/rooms"), "duelvane-rooms", "v1", "Cut", host.token("700"));
            if (step >= Connected) {
                ASSERT_TRUE(pumpUntil({&p.client}, [&] { return p.rec.has("connected"); }));
            }
            if (step >= InLobby) {
                p.client.joinLobby();
                ASSERT_TRUE(pumpUntil({&p.client}, [&] { return p.client.inLobby(); }));
            }
            if (step >= InRoom) {
                p.client.join("Calm");
                ASSERT_TRUE(
                    pumpUntil({&p.client, &bystander.client}, [&] { return p.client.inRoom(); }));
            }
            if (step >= AfterCall) {
                p.client.rpc("Hi", {});
                ASSERT_TRUE(pumpUntil({&p.client, &bystander.client}, [&] {
                    return bystander.rec.has("rpc " + std::to_string(p.client.myActor()) + " Hi()");
                }));
            }
            const std::int32_t actor = p.client.myActor();
            if (step >= Connected)
                silent ? proxy.blackhole() : proxy.reset();
            ASSERT_TRUE(pumpUntil({&p.client, &bystander.client}, [&] {
                return !p.rec.events.empty() && p.rec.events.back().rfind("disconnected", 0) == 0;
            }));
            // A lost link is "ClientTimeout" whether it went silent or closed under the client.
            const std::string expected =
                step < Connected ? "disconnected ConnectFailed" : "disconnected ClientTimeout";
            EXPECT_EQ(p.rec.events.back(), expected);
            if (step >= InRoom) {
                EXPECT_TRUE(pumpUntil({&bystander.client}, [&] {
                    return bystander.rec.has("left " + std::to_string(actor) + " master=1");
                }));
            }
            // The same client connects again straight past the proxy.
            p.client.connect(host.url("/rooms"), "duelvane-rooms", "v1", "Cut", host.token("700"));
            EXPECT_TRUE(pumpUntil({&p.client}, [&] { return p.rec.events.back() == "connected"; }));
        }
    }
    expectBystanderUntouched();
}

TEST_F(Faults, ConnectingWhereNobodyListensReportsConnectFailed) {
    int closedPort;
    {
        FaultProxy gone(1);
        closedPort = gone.port();
    }
    for (const std::string& url :
         {"ws://127.0.0.1:" + std::to_string(closedPort) + "/rooms", std::string("not a url"),
          std::string("ws://no-such-host.invalid/rooms")}) {
        Player p;
        p.client.connect(url, "duelvane-rooms", "v1", "N", host.token("1"));
        EXPECT_FALSE(p.client.isConnected());
        ASSERT_TRUE(pumpUntil(
            {&p.client}, [&] { return !p.rec.events.empty(); }, std::chrono::milliseconds(8000)))
            << url;
        EXPECT_EQ(p.rec.events, std::vector<std::string>{"disconnected ConnectFailed"}) << url;
    }
}

TEST_F(Faults, ReconnectingReportsTheOldDisconnectFirstAndItNeverKillsTheNewConnection) {
    Player p;
    // As the game does: the report of the old connection's end runs code that disconnects only
    // "if connected"; the new connection, not yet welcomed, must not count as connected then.
    int exits = 0;
    p.rec.onEvent = [&](const std::string& e) {
        if (e == "disconnected DisconnectByClient") {
            ++exits;
            if (p.client.isConnected())
                p.client.disconnect();
        }
    };
    p.client.connect(host.url("/rooms"), "duelvane-rooms", "v1", "A", host.token("800"));
    ASSERT_TRUE(pumpUntil({&p.client}, [&] { return p.rec.has("connected"); }));
    p.client.joinLobby();
    ASSERT_TRUE(pumpUntil({&p.client}, [&] { return p.client.inLobby(); }));
    p.client.disconnect();
    p.client.connect(host.url("/rooms"), "duelvane-rooms", "v1", "A", host.token("800"));
    EXPECT_FALSE(p.client.isConnected());
    EXPECT_FALSE(p.client.inLobby());
    ASSERT_TRUE(pumpUntil({&p.client}, [&] { return p.rec.events.size() >= 4; }));
    pumpFor({&p.client}, std::chrono::milliseconds(100));
    EXPECT_EQ(p.rec.events,
              (std::vector<std::string>{"connected", "lobby", "disconnected DisconnectByClient",
                                        "connected"}));
    EXPECT_EQ(exits, 1);
    EXPECT_TRUE(p.client.isConnected());
    // A connect issued while connected ends the old connection the same way.
    p.client.connect(host.url("/rooms"), "duelvane-rooms", "v1", "A", host.token("800"));
    ASSERT_TRUE(pumpUntil({&p.client}, [&] { return p.rec.events.size() >= 6; }));
    EXPECT_EQ(p.rec.events[4], "disconnected DisconnectByClient");
    EXPECT_EQ(p.rec.events[5], "connected");
}

TEST_F(Faults, AStoppingServerTellsItsSessionsServerShutdown) {
    Player p;
    p.client.connect(host.url("/rooms"), "duelvane-rooms", "v1", "A", host.token("801"));
    ASSERT_TRUE(pumpUntil({&p.client}, [&] { return p.rec.has("connected"); }));
    std::thread stopper([&] { EXPECT_EQ(host.stop(), 0); });
    const bool told = pumpUntil({&p.client, &bystander.client}, [&] {
        return p.rec.has("disconnected ServerShutdown") &&
               bystander.rec.has("disconnected ServerShutdown");
    });
    stopper.join();
    EXPECT_TRUE(told);
}

}  // namespace
}  // namespace tests
