// Session resume: two real room clients exchange a long numbered sequence while their links are
// cut silently or by a close, on either side and at several points; long cuts, a restarted server,
// flapping links and the refusals. The clock is moved by hand, so a 3-second cut takes no 3 s.
#include <gtest/gtest.h>

#include <algorithm>

#include "clocked_loop.h"
#include "harness.h"
#include "inproc_host.h"
#include "raw_peer.h"
#include "test_host.h"

namespace tests {
namespace {

using net::Op;

struct Side {
    RoomRecorder rec;
    net::RoomClient client;
    explicit Side(net::ClientSettings s) : client(&rec, std::move(s)) { rec.client = &client; }
    // The events that count: calls, property changes and any enter, leave or disconnect.
    std::vector<std::string> seen(const std::string& prefix) const {
        std::vector<std::string> out;
        for (const auto& e : rec.events)
            if (e.rfind(prefix, 0) == 0)
                out.push_back(e);
        return out;
    }
};

// Two players in one room, each behind its own cuttable proxy, on one manual clock.
class Resume : public ::testing::Test {
  protected:
    std::shared_ptr<net::ManualClock> clock = std::make_shared<net::ManualClock>();
    ClockedLoop loop{clock};
    std::unique_ptr<InProcessHost> host;
    std::unique_ptr<FaultProxy> proxyA, proxyB;
    std::unique_ptr<Side> a, b;
    bool loopEach = false;  // The host's threads run a loop each, as the server's do.

    server::realtime::RealtimeSettings serverSettings() {
        server::realtime::RealtimeSettings s;
        s.clock = clock;
        s.limits.maxMessagesPerSecond = 0;
        return s;
    }
    net::ClientSettings clientSettings() {
        net::ClientSettings s;
        s.clock = clock;
        return s;
    }

    void SetUp() override {
        host = std::make_unique<InProcessHost>(serverSettings(), 2, loopEach);
        proxyA = std::make_unique<FaultProxy>(host->port());
        proxyB = std::make_unique<FaultProxy>(host->port());
        a = std::make_unique<Side>(clientSettings());
        b = std::make_unique<Side>(clientSettings());
        loop.add(&a->client);
        loop.add(&b->client);
        a->client.connect(proxyA->url("/rooms"), "duelvane-rooms", "v1", "A", host->token("1"));
        b->client.connect(proxyB->url("/rooms"), "duelvane-rooms", "v1", "B", host->token("2"));
        ASSERT_TRUE(
            loop.until([&] { return a->client.isConnected() && b->client.isConnected(); }, 5));
        a->client.joinLobby();
        b->client.joinLobby();
        ASSERT_TRUE(loop.until([&] { return a->client.inLobby() && b->client.inLobby(); }, 5));
        net::RoomOptions duel;
        duel.maxPlayers = 2;
        a->client.createOrJoin("Duel", duel);
        ASSERT_TRUE(loop.until([&] { return a->client.inRoom(); }, 5));
        b->client.join("Duel");
        ASSERT_TRUE(
            loop.until([&] { return a->rec.has("entered 2:2:B") && b->client.inRoom(); }, 5));
    }

    // Step i of the match: A calls, B calls back and B sets a property, both seen by both.
    void play(int from, int to) {
        for (int i = from; i < to; ++i) {
            EXPECT_TRUE(a->client.rpc("Pick", {i}));
            EXPECT_TRUE(b->client.rpc("Move", {i, std::string("card") + std::to_string(i)}));
            EXPECT_TRUE(b->client.setProps({{"turn", i}}));
            if (i % 8 == 0)
                loop.pump(2);
        }
    }

    bool allArrived(int n) {
        return b->seen("rpc 1 Pick").size() == static_cast<std::size_t>(n) &&
               a->seen("rpc 2 Move").size() == static_cast<std::size_t>(n) &&
               a->seen("props").size() == static_cast<std::size_t>(n) &&
               b->seen("props").size() == static_cast<std::size_t>(n);
    }

    // Every message exactly once and in order on both sides, and nobody left or entered.
    void expectIntact(int n) {
        ASSERT_TRUE(loop.until([&] { return allArrived(n); }, 8)) << "not everything arrived";
        loop.pump(50);
        const auto picks = b->seen("rpc 1 Pick");
        const auto moves = a->seen("rpc 2 Move");
        const auto propsA = a->seen("props"), propsB = b->seen("props");
        ASSERT_EQ(picks.size(), static_cast<std::size_t>(n));
        ASSERT_EQ(moves.size(), static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) {
            const std::string s = std::to_string(i);
            ASSERT_EQ(picks[i], "rpc 1 Pick(" + s + ")");
            ASSERT_EQ(moves[i], "rpc 2 Move(" + s + ",'card" + s + "')");
            ASSERT_EQ(propsA[i], "props turn=" + s);
            ASSERT_EQ(propsB[i], "props turn=" + s);
        }
        for (Side* s : {a.get(), b.get()}) {
            EXPECT_TRUE(s->seen("left").empty());
            EXPECT_TRUE(s->seen("disconnected").empty());
            EXPECT_TRUE(s->client.isConnected());
            EXPECT_FALSE(s->client.isResuming());
        }
        EXPECT_EQ(a->seen("entered").size(), 1u);
        EXPECT_TRUE(b->seen("entered").empty());
        EXPECT_EQ(host->rooms().roomCount(), 1u);
    }
};

struct CutCase {
    const char* name;
    bool sideA;
    bool silent;
    int at;  // Steps of the match played before the cut.
    // A loop a thread on the server: B's connection moves to A's loop when it joins, and the
    // resumed link moves to the loop of the other member again.
    bool loopEach = false;
};

class ResumeCut : public Resume, public ::testing::WithParamInterface<CutCase> {
  protected:
    void SetUp() override {
        loopEach = GetParam().loopEach;
        Resume::SetUp();
    }
};

TEST_P(ResumeCut, AThreeSecondCutLosesDoublesAndReordersNothingAndNobodyNotices) {
    const CutCase c = GetParam();
    constexpr int kSteps = 160;
    play(0, c.at);
    FaultProxy& proxy = c.sideA ? *proxyA : *proxyB;
    Side& cut = c.sideA ? *a : *b;
    proxy.cut(c.silent);
    loop.pump(5);
    // The game plays on during the cut; its messages go into the dead link or wait in the queue.
    play(c.at, c.at + 20);
    loop.advance(3.0);
    if (!c.silent) {
        EXPECT_TRUE(cut.client.isResuming());
    }
    EXPECT_TRUE(cut.client.isConnected());
    proxy.restore();
    ASSERT_TRUE(loop.until([&] { return !a->client.isResuming() && !b->client.isResuming(); }, 6));
    play(c.at + 20, kSteps);
    expectIntact(kSteps);
}

INSTANTIATE_TEST_SUITE_P(
    Links, ResumeCut,
    ::testing::Values(
        CutCase{"SilentOnAEarly", true, true, 1}, CutCase{"SilentOnAMid", true, true, 60},
        CutCase{"SilentOnBLate", false, true, 130}, CutCase{"ClosedOnAEarly", true, false, 2},
        CutCase{"ClosedOnBMid", false, false, 60}, CutCase{"ClosedOnBLate", false, false, 130},
        CutCase{"ClosedOnAMidOnLoopsOfTheirOwn", true, false, 60, true},
        CutCase{"ClosedOnBMidOnLoopsOfTheirOwn", false, false, 60, true},
        CutCase{"SilentOnBMidOnLoopsOfTheirOwn", false, true, 60, true}),
    [](const ::testing::TestParamInfo<CutCase>& info) { return std::string(info.param.name); });

TEST_F(Resume, AFlappingLinkCutEverySecondForEightSecondsKeepsTheMatchIntact) {
    int step = 0;
    for (int second = 0; second < 8; ++second) {
        FaultProxy& proxy = second % 2 == 0 ? *proxyA : *proxyB;
        proxy.cut(second % 3 == 0);
        loop.pump(5);
        play(step, step + 10);
        step += 10;
        loop.advance(0.5);
        proxy.restore();
        loop.advance(0.5);
    }
    ASSERT_TRUE(loop.until([&] { return !a->client.isResuming() && !b->client.isResuming(); }, 8));
    play(step, step + 10);
    expectIntact(step + 10);
}

TEST_F(Resume, ACutLongerThanTheWindowEndsAsALostLinkWithinTheTimeOut) {
    play(0, 5);
    ASSERT_TRUE(loop.until([&] { return allArrived(5); }, 3));
    proxyA->cut(true);
    loop.pump(5);
    // The server's window and the client's time-out are both 10 s from the last word heard.
    loop.advance(9.0);
    EXPECT_TRUE(a->seen("disconnected").empty());
    EXPECT_TRUE(b->seen("left").empty());
    ASSERT_TRUE(loop.until([&] { return a->rec.has("disconnected ClientTimeout"); }, 2));
    // The server looks at its windows on a timer of real time, up to half a second apart: the
    // clock moves in short steps here so that the wait covers that much real time.
    ASSERT_TRUE(loop.until([&] { return b->rec.has("left 1 master=2"); }, 2, 0.04));
    EXPECT_FALSE(a->client.isConnected());
    EXPECT_TRUE(b->client.isConnected());
    loop.advance(6.0);  // The rest of the 15 s cut changes nothing more.
    EXPECT_EQ(a->seen("disconnected").size(), 1u);
    EXPECT_EQ(host->rooms().sessions().size(), 1u);
}

TEST_F(Resume, RefusalsLeaveTheRightfulSessionUntouched) {
    RawPeer owner(host->port(), "/rooms");
    std::string id, secret;
    ASSERT_EQ(owner.helloResumable(host->token("7"), id, secret), "7");
    ASSERT_FALSE(id.empty());
    ASSERT_FALSE(secret.empty());
    auto refusal = [&](const std::string& token, const std::string& sid, const std::string& sec) {
        RawPeer thief(host->port(), "/rooms");
        auto reply = thief.resume(token, sid, sec, 0);
        if (!reply)
            return std::string("no answer");
        net::Reader r(*reply, net::Limits{});
        if (r.op() != static_cast<std::uint32_t>(Op::Disconnect))
            return std::string("accepted");
        return r.str(0) + ": " + r.str(1);
    };
    EXPECT_EQ(refusal(host->token("7"), id, "0123"),
              std::string(net::kResumeRefusedCause) +
                  ": the resume secret does not match (each secret is good for one resume)");
    EXPECT_EQ(
        refusal(host->token("8"), id, secret),
        std::string(net::kResumeRefusedCause) + ": the token's user does not own the session");
    EXPECT_EQ(refusal(host->token("7"), "no-such-id", secret),
              std::string(net::kResumeRefusedCause) +
                  ": no such session: it ended, or this server never had it");
    EXPECT_EQ(refusal("forged", id, secret), "AuthenticationFailed: the token is not valid");
    // None of that touched the session: it still answers on its own link.
    owner.sendBinary(net::Writer(Op::JoinLobby, 2, 0).finish());
    auto lobby = owner.read();
    ASSERT_TRUE(lobby);
    EXPECT_EQ(net::Reader(*lobby, net::Limits{}).op(), static_cast<std::uint32_t>(Op::LobbyJoined));

    // The rightful resume moves the session to a new link and hands out a new secret; the old
    // secret, replayed, is refused.
    RawPeer back(host->port(), "/rooms");
    auto resumed = back.resume(host->token("7"), id, secret, 2);
    ASSERT_TRUE(resumed);
    net::Reader r(*resumed, net::Limits{});
    ASSERT_EQ(r.op(), static_cast<std::uint32_t>(Op::Resumed));
    EXPECT_EQ(r.seq(), 0u);
    EXPECT_EQ(r.u64(0), 2u);  // HELLO and JOIN_LOBBY.
    const std::string next = r.str(1);
    EXPECT_NE(next, secret);
    EXPECT_FALSE(owner.read(std::chrono::milliseconds(1000))) << "the old link is cut";
    EXPECT_EQ(refusal(host->token("7"), id, secret),
              std::string(net::kResumeRefusedCause) +
                  ": the resume secret does not match (each secret is good for one resume)");
    // After the window no resume is possible.
    back.sendBinary(net::Writer(Op::Bye, 3, 0).finish());
    EXPECT_TRUE(pumpUntil({}, [&] { return host->rooms().sessions().size() == 2; }));  // A and B.
    EXPECT_EQ(refusal(host->token("7"), id, next),
              std::string(net::kResumeRefusedCause) +
                  ": no such session: it ended, or this server never had it");
}

TEST_F(Resume, AResumingRecipientGetsItsPrivateMessageOnResume) {
    ChatRecorder aliceRec, bobRec;
    net::ChatClient alice(&aliceRec, clientSettings()), bob(&bobRec, clientSettings());
    FaultProxy bobLink(host->port());
    loop.add(&alice);
    loop.add(&bob);
    alice.connect(host->url("/chat"), "duelvane-chat", "v1", host->token("1"));
    bob.connect(bobLink.url("/chat"), "duelvane-chat", "v1", host->token("2"));
    ASSERT_TRUE(loop.until([&] { return alice.isConnected() && bob.isConnected(); }, 5));
    bobLink.cut(false);
    ASSERT_TRUE(loop.until([&] { return bob.isResuming(); }, 2));
    const std::uint64_t seq = alice.sendPrivate("2", "still there?");
    ASSERT_TRUE(
        loop.until([&] { return aliceRec.has("sent " + std::to_string(seq) + " delivered"); }, 2));
    loop.advance(2.0);
    bobLink.restore();
    ASSERT_TRUE(loop.until([&] { return bobRec.messages.size() == 1; }, 5));
    EXPECT_EQ(bobRec.messages[0].text, "still there?");
    EXPECT_EQ(bobRec.messages[0].number, 1u);
    EXPECT_TRUE(bobRec.events.size() == 2) << "connected, then the message: no disconnect";
}

// The real server, killed and started again behind the same address: the new process has no
// session, so the client reports the lost link as it would without resume.
TEST(ResumeAcrossProcesses, AServerRestartedMidMatchRefusesTheResumeAndTheLossIsReported) {
    auto first = std::make_unique<TestHost>();
    FaultProxy proxy(first->port());
    RoomRecorder rec;
    net::RoomClient c(&rec, fastClient());
    rec.client = &c;
    c.connect(proxy.url("/rooms"), "duelvane-rooms", "v1", "A", first->token("1"));
    ASSERT_TRUE(pumpUntil({&c}, [&] { return c.isConnected(); }));
    c.joinLobby();
    ASSERT_TRUE(pumpUntil({&c}, [&] { return c.inLobby(); }));
    first->kill();
    TestHost second;
    proxy.retarget(second.port());
    ASSERT_TRUE(pumpUntil(
        {&c}, [&] { return rec.has("disconnected ClientTimeout"); },
        std::chrono::milliseconds(8000)));
    EXPECT_EQ(rec.events,
              (std::vector<std::string>{"connected", "lobby", "disconnected ClientTimeout"}));
    // A fresh connection to the new process works.
    c.connect(proxy.url("/rooms"), "duelvane-rooms", "v1", "A", second.token("1"));
    EXPECT_TRUE(pumpUntil({&c}, [&] { return rec.events.back() == "connected"; }));
}

}  // namespace
}  // namespace tests
