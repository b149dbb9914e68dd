// The room service and RoomClient together over loopback: sessions, rooms, seats, master, relay.
#include <gtest/gtest.h>

#include <memory>

#include "harness.h"
#include "raw_peer.h"
#include "test_host.h"

namespace tests {
namespace {

using net::RoomClient;

// One player: a client with its recorder.
struct Player {
    RoomRecorder rec;
    RoomClient client{&rec, fastClient()};
    std::string user;
    Player(std::string userId) : user(std::move(userId)) { rec.client = &client; }
};

class Rooms : public ::testing::Test {
  protected:
    TestHost host;

    std::unique_ptr<Player> connected(const std::string& user, bool lobby = true) {
        auto p = std::make_unique<Player>(user);
        p->client.connect(host.url("/rooms"), "duelvane-rooms", "v1", "Nick" + user,
                          host.token(user));
        EXPECT_TRUE(pumpUntil({&p->client}, [&] { return p->rec.has("connected"); }));
        EXPECT_EQ(p->client.userId(), user);
        if (lobby) {
            p->client.joinLobby();
            EXPECT_TRUE(pumpUntil({&p->client}, [&] { return p->client.inLobby(); }));
        }
        return p;
    }

    // Services every player until the given one has recorded the event.
    bool waitFor(std::initializer_list<Player*> all, Player& who, const std::string& event) {
        std::vector<net::ClientCore*> cs;
        return pumpUntil({}, [&] {
            for (Player* p : all)
                p->client.service();
            return who.rec.has(event);
        });
    }
};

net::RoomOptions duel(std::vector<std::string> expected = {}) {
    net::RoomOptions o;
    o.visible = false;
    o.open = true;
    o.maxPlayers = 2;
    o.expectedUsers = std::move(expected);
    return o;
}

TEST_F(Rooms, InvitationFlowCreatesReservesJoinsAndRelays) {
    auto a = connected("1234");
    auto b = connected("5678");
    ASSERT_TRUE(a->client.createOrJoin("1234qT7bZa", duel({"5678"})));
    ASSERT_TRUE(waitFor({a.get()}, *a, "joined 1234qT7bZa me=1 master=1 players=1:1234,"));
    EXPECT_TRUE(a->client.isMasterClient());
    EXPECT_EQ(a->client.roomOptions().expectedUsers, std::vector<std::string>{"5678"});
    EXPECT_FALSE(a->client.inLobby());
    EXPECT_TRUE(a->client.inRoom());

    b->client.join("1234qT7bZa");
    ASSERT_TRUE(
        waitFor({a.get(), b.get()}, *b, "joined 1234qT7bZa me=2 master=1 players=1:1234,2:5678,"));
    ASSERT_TRUE(waitFor({a.get(), b.get()}, *a, "entered 2:5678:Nick5678"));
    EXPECT_EQ(a->client.playerCount(), 2);
    EXPECT_FALSE(b->client.isMasterClient());

    // The master closes the room, then the two exchange calls and properties.
    a->client.setOpen(false);
    a->client.rpc("RpcSendRecivedCardIds",
                  {std::vector<std::int32_t>{3, 7}, std::vector<std::int32_t>{5, 9}, 2, 1});
    a->client.rpc("RpcPlayerDetail", {std::string("{\"PlayerId\":\"5678\"}"), true});
    a->client.setProps({{"gst", 123.5}, {"GameComand", true}});
    ASSERT_TRUE(waitFor({a.get(), b.get()}, *b, "props gst=123.5 GameComand=true"));
    ASSERT_TRUE(waitFor({a.get(), b.get()}, *a, "props gst=123.5 GameComand=true"));
    const std::vector<std::string> bSaw(b->rec.events.end() - 3, b->rec.events.end());
    EXPECT_EQ(bSaw,
              (std::vector<std::string>{"rpc 1 RpcSendRecivedCardIds([3,7],[5,9],2,1)",
                                        "rpc 1 RpcPlayerDetail('{\"PlayerId\":\"5678\"}',true)",
                                        "props gst=123.5 GameComand=true"}));
    // Calls never come back to their sender.
    for (const auto& e : a->rec.events)
        EXPECT_EQ(e.rfind("rpc", 0), std::string::npos) << e;

    // A third user finds the room closed.
    auto c = connected("999");
    c->client.join("1234qT7bZa");
    EXPECT_TRUE(waitFor({c.get()}, *c, "failed 3 Room is closed."));
    EXPECT_TRUE(c->client.isConnected());
}

TEST_F(Rooms, JoinFailuresCarryTheirCodesAndTheSessionGoesOn) {
    auto a = connected("1");
    a->client.createOrJoin("Reserved", duel({"2"}));
    ASSERT_TRUE(waitFor({a.get()}, *a, "joined Reserved me=1 master=1 players=1:1,"));
    auto full = connected("10");
    full->client.createOrJoin("Full", duel());
    ASSERT_TRUE(waitFor({full.get()}, *full, "joined Full me=1 master=1 players=1:10,"));
    auto fill = connected("11");
    fill->client.join("Full");
    ASSERT_TRUE(
        waitFor({full.get(), fill.get()}, *fill, "joined Full me=2 master=1 players=1:10,2:11,"));

    auto notLobby = connected("3", false);
    notLobby->client.join("Reserved");
    EXPECT_TRUE(waitFor({notLobby.get()}, *notLobby, "failed 6 Join the lobby first."));

    struct Case {
        const char* name;
        std::string room;
        std::string expected;
    };
    const Case cases[] = {
        {"absent room", "Nowhere", "failed 1 Room not found."},
        {"full room", "Full", "failed 2 Room is full."},
        {"seat kept for user 2", "Reserved", "failed 4 This seat is reserved for another player."},
        {"bad characters", "no-dash", "failed 7 Invalid room name."},
        {"empty name", "", "failed 7 Invalid room name."},
        {"65 characters", std::string(65, 'a'), "failed 7 Invalid room name."},
    };
    auto c = connected("3");
    for (const Case& k : cases) {
        c->client.join(k.room);
        EXPECT_TRUE(waitFor({c.get()}, *c, k.expected)) << k.name;
    }
    // Already in a room.
    a->client.join("Full");
    EXPECT_TRUE(waitFor({a.get()}, *a, "failed 5 Already in a room."));
    // The expected user still gets its seat after all that.
    auto b = connected("2");
    b->client.join("Reserved");
    EXPECT_TRUE(waitFor({a.get(), b.get()}, *b, "joined Reserved me=2 master=1 players=1:1,2:2,"));
    EXPECT_TRUE(c->client.isConnected());
}

TEST_F(Rooms, RoomOperationsOutsideARoomAnswerErrorTen) {
    auto a = connected("1");
    a->client.setProps({{"k", 1}});
    a->client.rpc("X", {});
    a->client.setOpen(false);
    a->client.leave();
    ASSERT_TRUE(pumpUntil({&a->client}, [&] { return a->rec.events.size() >= 5; }));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(a->rec.events[2 + i], "error 10 Not in a room.");
    EXPECT_TRUE(a->client.isConnected());
}

TEST_F(Rooms, MasterPassesToTheEarliestRemainingAndActorsAreNeverReused) {
    auto a = connected("1");
    auto b = connected("2");
    auto c = connected("3");
    net::RoomOptions open;  // No limit but the server's.
    a->client.createOrJoin("Hall", open);
    ASSERT_TRUE(waitFor({a.get()}, *a, "joined Hall me=1 master=1 players=1:1,"));
    b->client.createOrJoin("Hall", open);
    ASSERT_TRUE(waitFor({a.get(), b.get()}, *b, "joined Hall me=2 master=1 players=1:1,2:2,"));
    c->client.join("Hall");
    ASSERT_TRUE(
        waitFor({a.get(), b.get(), c.get()}, *c, "joined Hall me=3 master=1 players=1:1,2:2,3:3,"));

    a->client.disconnect();
    ASSERT_TRUE(waitFor({a.get(), b.get(), c.get()}, *c, "left 1 master=2"));
    // Each member hears of the leave on its own link: b may hear it after c.
    ASSERT_TRUE(waitFor({a.get(), b.get(), c.get()}, *b, "left 1 master=2"));
    EXPECT_TRUE(b->client.isMasterClient());
    ASSERT_TRUE(waitFor({a.get(), b.get(), c.get()}, *a, "disconnected DisconnectByClient"));

    // A newcomer gets a fresh actor number, not the freed 1.
    auto d = connected("4");
    d->client.join("Hall");
    ASSERT_TRUE(
        waitFor({b.get(), c.get(), d.get()}, *d, "joined Hall me=4 master=2 players=2:2,3:3,4:4,"));

    // Leaving with LEAVE hands over too; the last one out removes the room.
    b->client.leave();
    ASSERT_TRUE(waitFor({b.get(), c.get(), d.get()}, *d, "left 2 master=3"));
    c->client.leave();
    d->client.leave();
    ASSERT_TRUE(pumpUntil({&c->client, &d->client}, [&] { return !d->client.inRoom(); }));
    auto e = connected("5");
    pumpFor({&c->client, &d->client}, std::chrono::milliseconds(50));
    e->client.join("Hall");
    EXPECT_TRUE(waitFor({e.get()}, *e, "failed 1 Room not found."));
}

TEST_F(Rooms, PropertiesCarryOnlyTheChangedKeysAndNilDeletes) {
    auto a = connected("1");
    auto b = connected("2");
    a->client.createOrJoin("Props", duel());
    ASSERT_TRUE(waitFor({a.get()}, *a, "joined Props me=1 master=1 players=1:1,"));
    a->client.setProps({{"st", 10.25}, {"Comand", true}, {"name", std::string("x")}});
    ASSERT_TRUE(waitFor({a.get()}, *a, "props st=10.25 Comand=true name='x'"));
    b->client.join("Props");
    ASSERT_TRUE(waitFor({a.get(), b.get()}, *b, "joined Props me=2 master=1 players=1:1,2:2,"));
    // A joiner sees the room's properties as they are.
    ASSERT_EQ(b->client.roomProps().size(), 3u);
    b->client.setProps({{"Comand", false}, {"name", std::monostate{}}});
    ASSERT_TRUE(waitFor({a.get(), b.get()}, *a, "props Comand=false name=nil"));
    ASSERT_TRUE(waitFor({a.get(), b.get()}, *b, "props Comand=false name=nil"));
    EXPECT_EQ(a->client.roomProps().size(), 2u);
    EXPECT_EQ(describe(*net::findProp(a->client.roomProps(), "st")), "10.25");
}

TEST_F(Rooms, RemoteCallsArriveOnceAndInOrderUnderLoad) {
    auto a = connected("1");
    auto b = connected("2");
    a->client.createOrJoin("Order", duel());
    ASSERT_TRUE(waitFor({a.get()}, *a, "joined Order me=1 master=1 players=1:1,"));
    b->client.join("Order");
    ASSERT_TRUE(waitFor({a.get(), b.get()}, *a, "entered 2:2:Nick2"));
    constexpr int n = 300;  // Under the default rate limit of 500 in five seconds.
    for (int i = 0; i < n; ++i)
        a->client.rpc("Step", {i});
    ASSERT_TRUE(pumpUntil({&a->client, &b->client}, [&] { return b->rec.events.size() >= 3 + n; }));
    for (int i = 0; i < n; ++i)
        ASSERT_EQ(b->rec.events[3 + i], "rpc 1 Step(" + std::to_string(i) + ")");
}

// Bytes written as a string literal, which may hold zeros.
template <std::size_t N>
std::string bytes(const char (&literal)[N]) {
    return std::string(literal, N - 1);
}

// The next message of the given op a raw peer receives (empty when none comes).
std::string nextOf(RawPeer& peer, net::Op op) {
    while (std::optional<std::string> m = peer.read())
        if (net::Reader(*m, net::Limits{}).op() == static_cast<std::uint32_t>(op))
            return *m;
    return "";
}

TEST_F(Rooms, RemoteCallArgumentsReachTheOthersInTheBytesTheSenderWrote) {
    // Two bare peers, so that the sender can write encodings no Writer makes and the receiver sees
    // the bytes that come. Each message is [op, seq, ...fields]; HELLO was seq 1.
    RawPeer a(host.port(), "/rooms"), b(host.port(), "/rooms");
    ASSERT_EQ(a.hello(host.token("1")), "1");
    ASSERT_EQ(b.hello(host.token("2")), "2");
    for (RawPeer* p : {&a, &b}) {
        p->sendBinary(bytes("\x92\x02\x02"));  // JOIN_LOBBY
        ASSERT_NE(nextOf(*p, net::Op::LobbyJoined), "");
    }
    a.sendBinary(bytes("\x94\x03\x03\xa3Raw\x80"));  // CREATE_OR_JOIN "Raw" {}
    ASSERT_NE(nextOf(a, net::Op::RoomJoined), "");
    b.sendBinary(bytes("\x93\x04\x03\xa3Raw"));  // JOIN "Raw"
    ASSERT_NE(nextOf(b, net::Op::RoomJoined), "");
    ASSERT_NE(nextOf(a, net::Op::PlayerEntered), "");
    // Five arguments, each in a wider form than it needs: 5 as uint64, -2 as int32, "hi" as
    // str8, [256] as array32 of an int16, and the array itself as array16.
    const std::string args = bytes(
        "\xdc\x00\x05"
        "\xcf\x00\x00\x00\x00\x00\x00\x00\x05"
        "\xd2\xff\xff\xff\xfe"
        "\xd9\x02hi"
        "\xdd\x00\x00\x00\x01\xd1\x01\x00"
        "\xc3");
    a.sendBinary(bytes("\x94\x08\x04\xa4Move") + args);
    const std::string call = nextOf(b, net::Op::RpcCall);
    ASSERT_GE(call.size(), args.size());
    EXPECT_EQ(call.substr(call.size() - args.size()), args);
    net::Reader r(call, net::Limits{});
    EXPECT_EQ(r.i32(0), 1);
    EXPECT_EQ(r.str(1), "Move");
    EXPECT_EQ(r.args(2),
              (net::Args{5, -2, std::string("hi"), std::vector<std::int32_t>{256}, true}));
}

TEST_F(Rooms, SharedClockAgreesBetweenClientsWithinAFewMilliseconds) {
    auto a = connected("1");
    pumpFor({&a->client}, std::chrono::milliseconds(300));
    auto b = connected("2");
    pumpFor({&a->client, &b->client}, std::chrono::milliseconds(300));
    // Both read the same shared clock at the same moment, though they connected at different times.
    EXPECT_NEAR(a->client.serverTime(), b->client.serverTime(), 0.003);
    // The server's clock counts from its own start, far from this machine's monotonic clock, so a
    // client that ignored the offset would be seconds off.
    EXPECT_GT(std::abs(a->client.clockOffset()), 1.0);
}

}  // namespace
}  // namespace tests
