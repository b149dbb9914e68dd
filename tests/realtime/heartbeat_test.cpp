// Heartbeats, time-outs and bounded server state on a clock the test moves by hand, against the
// room and chat services in this process.
#include <gtest/gtest.h>

#include <thread>

#include "clocked_loop.h"
#include "harness.h"
#include "inproc_host.h"
#include "raw_peer.h"

namespace tests {
namespace {

using net::Op;

// Checks when the services end sessions and release what they hold, with servers and clients
// sharing one clock that moves only when a test moves it. Raw peers send hand-built messages to
// stay silent or stop reading, which the real clients would not do, while recorders capture what
// real clients report. Waits on server threads still take real time, so tests pair a jump of the
// clock with a pause or a polling loop.
std::string message(Op op, std::uint64_t seq) {
    return net::Writer(op, seq, 0).finish();
}

// The last Writer argument matches the number of values written after it: one here, none in
// message.
std::string ping(std::uint64_t seq) {
    net::Writer w(Op::Ping, seq, 1);
    w.f64(0);
    return w.finish();
}

// The clock is declared before the loop because the loop is initialised from it. Both settings and
// client hand out that same clock, so one advance moves server and client time together.
class OnManualClock : public ::testing::Test {
  protected:
    std::shared_ptr<net::ManualClock> clock = std::make_shared<net::ManualClock>();
    ClockedLoop loop{clock};

    server::realtime::RealtimeSettings settings() {
        server::realtime::RealtimeSettings s;
        s.clock = clock;
        return s;
    }
    // With resume off, a lost link shows up as a plain disconnect, and the server has no
    // resumption to expect.
    net::ClientSettings client(bool resume) {
        net::ClientSettings s;
        s.clock = clock;
        s.resume = resume;
        return s;
    }
    // Waits in real time (the clock stands still) for the server's periodic check to run.
    static void letServerTick() { std::this_thread::sleep_for(std::chrono::milliseconds(700)); }
};

// The jumps bracket the default time-out: 9.8 seconds of silence must be survived, 10.3 must not.
TEST_F(OnManualClock, TheServerEndsASilentSessionOnlyOnceItsTimeOutHasPassed) {
    InProcessHost host(settings());
    RawPeer quiet(host.port(), "/rooms");
    ASSERT_EQ(quiet.hello(host.token("601")), "601");
    clock->advance(9.8);
    // Lets the periodic check see the 9.8 seconds of silence before the next message ends it.
    letServerTick();
    // Still there: it answers, and speaking starts its time-out again.
    quiet.sendBinary(message(Op::JoinLobby, 2));
    auto answer = quiet.read();
    ASSERT_TRUE(answer);
    EXPECT_EQ(net::Reader(*answer, net::Limits{}).op(),
              static_cast<std::uint32_t>(Op::LobbyJoined));
    // This makes 19.6 seconds since HELLO, well past the time-out, so an answer to the ping proves
    // that JoinLobby restarted the count.
    clock->advance(9.8);
    letServerTick();
    quiet.sendBinary(ping(3));
    ASSERT_TRUE(quiet.read());
    clock->advance(10.3);
    EXPECT_EQ(quiet.readDisconnectCause(), "ServerTimeout");
    // A connection that never says HELLO is ended the same way.
    RawPeer mute(host.port(), "/rooms");
    // The server needs real time to take up the connection before the clock jumps; otherwise its
    // silence would be counted from the later time.
    letServerTick();
    clock->advance(10.3);
    EXPECT_EQ(mute.readDisconnectCause(), "ServerTimeout");
}

TEST_F(OnManualClock, AClientOnASilentLinkReportsClientTimeoutAndTheRoomSeesItLeave) {
    InProcessHost host(settings());
    FaultProxy proxy(host.port());
    // The recorders are declared before the clients that point to them, so they are destroyed
    // after them.
    RoomRecorder cutRec, stayRec;
    net::RoomClient cut(&cutRec, client(false)), stay(&stayRec, client(false));
    cutRec.client = &cut;
    stayRec.client = &stay;
    loop.add(&cut);
    loop.add(&stay);
    // Only this client goes through the proxy, so cutting the proxy leaves the other one's link
    // intact.
    cut.connect(proxy.url("/rooms"), "duelvane-rooms", "v1", "Cut", host.token("1"));
    stay.connect(host.url("/rooms"), "duelvane-rooms", "v1", "Stay", host.token("2"));
    ASSERT_TRUE(loop.until([&] { return cut.isConnected() && stay.isConnected(); }, 5));
    cut.joinLobby();
    stay.joinLobby();
    ASSERT_TRUE(loop.until([&] { return cut.inLobby() && stay.inLobby(); }, 5));
    // Joining order matters: the creator becomes actor 1 and master, the second client actor 2,
    // which the expected "left 2 master=1" relies on.
    stay.createOrJoin("Quiet", net::RoomOptions{});
    ASSERT_TRUE(loop.until([&] { return stay.inRoom(); }, 5));
    cut.join("Quiet");
    ASSERT_TRUE(loop.until([&] { return stay.playerCount() == 2; }, 5));

    proxy.blackhole();
    loop.advance(9.5);
    EXPECT_TRUE(cut.isConnected()) << "silence shorter than the time-out is not a lost link";
    ASSERT_TRUE(loop.until([&] { return cutRec.has("disconnected ClientTimeout"); }, 1.5));
    // The server's own time-out for the silent session ends at the same mark.
    ASSERT_TRUE(loop.until([&] { return stayRec.has("left 2 master=1"); }, 2));
    EXPECT_TRUE(stay.isConnected());
}

TEST_F(OnManualClock, FinishedSessionsLeaveTheServiceDirectory) {
    InProcessHost host(settings());
    for (int i = 0; i < 20; ++i) {
        RoomRecorder rec;
        // Even rounds have resume on. Rounds 3, 7, 11, 15 and 19 disconnect explicitly, all with
        // resume off, so the destructor path is covered with both settings.
        net::RoomClient c(&rec, client(i % 2 == 0));
        c.connect(host.url("/rooms"), "duelvane-rooms", "v1", "N", host.token("9"));
        ASSERT_TRUE(pumpUntil({&c}, [&] { return c.isConnected(); }));
        c.joinLobby();
        ASSERT_TRUE(pumpUntil({&c}, [&] { return c.inLobby(); }));
        if (i % 4 == 3)
            c.disconnect();  // The others end by the client's destructor, which says BYE too.
    }
    RawPeer dropped(host.port(), "/rooms");
    ASSERT_EQ(dropped.hello(host.token("10")), "10");
    // The clock never moves in this test, so no session can leave by time-out. The one expected
    // session is the raw peer's, which is still connected.
    EXPECT_TRUE(pumpUntil({}, [&] { return host.rooms().sessions().size() == 1; }));
}

TEST_F(OnManualClock, APeerThatPingsButNeverReadsIsClosedAtItsByteBudget) {
    auto st = settings();
    // The loop below sends a call and a ping each round, and the message rate must not be what
    // ends the session.
    st.limits.maxMessagesPerSecond = 0;
    st.maxSessionQueueBytes = 64 * 1024;
    st.maxQueuedMessages = 1u << 30;  // The byte budget alone bounds it here.
    InProcessHost host(st);
    RawPeer deaf(host.port(), "/rooms", 4096);
    ASSERT_EQ(deaf.hello(host.token("603")), "603");
    deaf.sendBinary(message(Op::JoinLobby, 2));
    ASSERT_TRUE(deaf.read());
    RoomRecorder rec;
    net::RoomClient talker(&rec, client(false));
    rec.client = &talker;
    talker.connect(host.url("/rooms"), "duelvane-rooms", "v1", "T", host.token("604"));
    ASSERT_TRUE(pumpUntil({&talker}, [&] { return talker.isConnected(); }));
    talker.joinLobby();
    talker.createOrJoin("Loud", net::RoomOptions{});
    ASSERT_TRUE(pumpUntil({&talker}, [&] { return talker.inRoom(); }));
    net::Writer join(Op::Join, 3, 1);
    join.str("Loud");
    deaf.sendBinary(join.finish());
    ASSERT_TRUE(pumpUntil({&talker}, [&] { return talker.playerCount() == 2; }));
    // The deaf peer reads nothing more but keeps its heartbeat: the calls and the pongs fill the
    // socket buffers, then its queue, which is bounded by bytes and counts the pongs.
    const net::Args bulk(15, std::string(1000, 'z'));
    // Continues the deaf peer's numbering after JoinLobby at 2 and Join at 3.
    std::uint64_t seq = 4;
    std::size_t peak = 0;
    // The condition itself does the sending, once per round. Each call carries 15 strings of 1000
    // characters, so four payloads (60000) fit the budget of 65536 bytes and a fifth does not.
    const bool closed = pumpUntil(
        {&talker},
        [&] {
            talker.rpc("Big", bulk);
            deaf.sendBinary(ping(seq++));
            // The host holds its own copy of the settings, but queuedBytes is a pointer, so both
            // copies reach one counter. It is sampled once per round, so peaks between samples go
            // unseen.
            peak = std::max(peak, st.queuedBytes->load());
            return rec.has("left 2 master=1");
        },
        std::chrono::milliseconds(30000));
    ASSERT_TRUE(closed);
    EXPECT_TRUE(talker.isConnected());
    // Allows an overshoot of one more budget, so the bound is 131072 bytes.
    EXPECT_LT(peak, st.maxSessionQueueBytes + 64 * 1024);
    EXPECT_EQ(host.rooms().sessions().size(), 1u);
    // The peer reads again only now, after the server has ended its session.
    EXPECT_EQ(deaf.readDisconnectCause(), "DisconnectByServer");
}

TEST_F(OnManualClock, ChatKeepsNoNumbersForMadeUpRecipientsAndForgetsChannelsWhenBothLeave) {
    InProcessHost host(settings());
    auto alice = std::make_unique<ChatRecorder>();
    auto bob = std::make_unique<ChatRecorder>();
    // Held by pointer so that each client can be ended at a chosen point below.
    auto a = std::make_unique<net::ChatClient>(alice.get(), client(false));
    auto b = std::make_unique<net::ChatClient>(bob.get(), client(false));
    a->connect(host.url("/chat"), "duelvane-chat", "v1", host.token("1"));
    b->connect(host.url("/chat"), "duelvane-chat", "v1", host.token("2"));
    ASSERT_TRUE(
        pumpUntil({a.get(), b.get()}, [&] { return a->isConnected() && b->isConnected(); }));
    for (int i = 0; i < 200; ++i)
        a->sendPrivate("nobody" + std::to_string(i), "hello?");
    // The only message to a connected user, sent after the 200 others; its delivery report is the
    // signal to look at the channel count.
    const std::uint64_t last = a->sendPrivate("2", "hi");
    ASSERT_TRUE(pumpUntil({a.get(), b.get()}, [&] {
        return alice->has("sent " + std::to_string(last) + " delivered");
    }));
    EXPECT_EQ(host.chat().channelCount(), 1u);
    a.reset();
    // The count is 1 before the server notices the departure as well, so without this pause the
    // next check could pass too early to prove anything.
    pumpFor({b.get()}, std::chrono::milliseconds(100));
    EXPECT_EQ(host.chat().channelCount(), 1u) << "kept while one of the two is connected";
    b.reset();
    EXPECT_TRUE(pumpUntil({}, [&] { return host.chat().channelCount() == 0; }));
}

}  // namespace
}  // namespace tests
