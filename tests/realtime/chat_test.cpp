// The chat service and ChatClient together over loopback: delivery, channels, numbers, receipts.
#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include "harness.h"
#include "test_host.h"

namespace tests {
namespace {

// Connects one or more clients to a server held by the fixture, as users named by their tokens,
// and sends private messages between them. Each client reports to its own recorder, which keeps
// events as strings and messages as records. A test pumps the clients whose events it awaits until
// the recorders show them, then compares texts, channel numbers and receipts.
struct Chatter {
    ChatRecorder rec;
    // Holds a pointer to rec, so rec is declared first: it is built before the client and outlives
    // it.
    net::ChatClient client{&rec, fastClient()};
};

class Chat : public ::testing::Test {
  protected:
    // Each test has its own host, so channel numbers start afresh; the clients are locals of the
    // test body and go before it.
    TestHost host;

    // Returns once the connected event is in. A failed connect is recorded but does not stop the
    // test, as ASSERT cannot be used in a function that returns a value. The heap object keeps the
    // recorder's address fixed for the client.
    std::unique_ptr<Chatter> connected(const std::string& user) {
        auto c = std::make_unique<Chatter>();
        c->client.connect(host.url("/chat"), "duelvane-chat", "v1", host.token(user));
        EXPECT_TRUE(pumpUntil({&c->client}, [&] { return c->rec.has("connected"); }));
        EXPECT_EQ(c->client.userId(), user);
        return c;
    }
};

TEST_F(Chat, PrivateMessagesReachEveryConnectionOfBothUsersWithChannelNumbers) {
    auto alice = connected("42");
    auto bobPhone = connected("7");
    auto bobTablet = connected("7");
    const std::string invite =
        "You were invited to play <b>Ann</b> for <b>CLASSIC</b> Game - "
        "<b>DEALERSHIP</b> Group#42qT7bZa";
    const std::uint64_t seq = alice->client.sendPrivate("7", invite);
    ASSERT_GT(seq, 0u);
    // Copies and receipt travel on separate connections, so no order among the three is assumed.
    auto all = [&] {
        return bobPhone->rec.messages.size() == 1 && bobTablet->rec.messages.size() == 1 &&
               alice->rec.has("sent " + std::to_string(seq) + " delivered");
    };
    ASSERT_TRUE(pumpUntil({&alice->client, &bobPhone->client, &bobTablet->client}, all));
    // The channel name puts the smaller id first in string order: "42" < "7".
    EXPECT_EQ(bobPhone->rec.events.back(), "message 42 42:7 #1 " + invite);
    EXPECT_EQ(bobTablet->rec.events.back(), "message 42 42:7 #1 " + invite);
    // The sender's own connection gets its copy too (a client skips copies from itself).
    ASSERT_EQ(alice->rec.messages.size(), 1u);
    EXPECT_EQ(alice->rec.messages[0].from, "42");

    // A reply the other way uses the same channel, so its number follows on: 1 for the invite, 2
    // for this.
    bobTablet->client.sendPrivate("42", "ok");
    ASSERT_TRUE(pumpUntil({&alice->client, &bobPhone->client, &bobTablet->client},
                          [&] { return alice->rec.messages.size() == 2; }));
    EXPECT_EQ(alice->rec.events.back(), "message 7 42:7 #2 ok");
    EXPECT_EQ(alice->client.lastMessageNumber("42:7"), 2u);
    // The wait above ended on alice's copy alone; the phone may still lack its own.
    EXPECT_TRUE(pumpUntil({&bobPhone->client}, [&] { return bobPhone->rec.messages.size() == 2; }));
    EXPECT_EQ(bobPhone->client.lastMessageNumber("42:7"), 2u);
}

TEST_F(Chat, AMessageToAUserWithNoConnectionIsNotStoredAndTheReceiptSaysSo) {
    auto alice = connected("42");
    const std::uint64_t seq = alice->client.sendPrivate("99", "anyone?");
    ASSERT_TRUE(pumpUntil({&alice->client}, [&] {
        return alice->rec.has("sent " + std::to_string(seq) + " not-delivered");
    }));
    // Connecting later brings nothing: the message was not kept.
    auto late = connected("99");
    // An absence cannot be awaited, so a fixed time gives a wrongly kept message the chance to
    // show up.
    pumpFor({&alice->client, &late->client}, std::chrono::milliseconds(100));
    EXPECT_TRUE(late->rec.messages.empty());
    // Nor was it numbered: the first message delivered on the channel is its number 1, and the
    // sender's own connection got no copy of the undelivered one.
    alice->client.sendPrivate("99", "now?");
    ASSERT_TRUE(
        pumpUntil({&alice->client, &late->client}, [&] { return late->rec.messages.size() == 1; }));
    EXPECT_EQ(late->rec.messages[0].number, 1u);
    EXPECT_TRUE(pumpUntil({&alice->client}, [&] { return alice->rec.messages.size() == 1; }));
    EXPECT_EQ(alice->rec.messages[0].text, "now?");
}

TEST_F(Chat, ReceiptsAnswerEachSendByItsSeqInOrder) {
    auto alice = connected("1");
    auto bob = connected("2");
    std::vector<std::uint64_t> seqs;
    for (int i = 0; i < 20; ++i)
        seqs.push_back(alice->client.sendPrivate("2", "m" + std::to_string(i)));
    ASSERT_TRUE(
        pumpUntil({&alice->client, &bob->client}, [&] { return bob->rec.messages.size() == 20; }));
    // Bob holding all 20 messages does not mean alice has read all her receipts, hence a second
    // wait.
    ASSERT_TRUE(pumpUntil({&alice->client}, [&] {
        return std::count_if(alice->rec.events.begin(), alice->rec.events.end(),
                             [](const std::string& e) { return e.rfind("sent", 0) == 0; }) == 20;
    }));
    std::vector<std::string> receipts;
    for (const auto& e : alice->rec.events)
        if (e.rfind("sent", 0) == 0)
            receipts.push_back(e);
    // Both lists hold exactly 20 by now, so the indexes are in range. Numbers start at 1: m0 is
    // number 1, m19 is number 20.
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(receipts[i], "sent " + std::to_string(seqs[i]) + " delivered");
        EXPECT_EQ(bob->rec.messages[i].text, "m" + std::to_string(i));
        EXPECT_EQ(bob->rec.messages[i].number, static_cast<std::uint64_t>(i + 1));
    }
}

TEST_F(Chat, AStoppingServerTellsChatSessionsServerShutdown) {
    auto alice = connected("1");
    // The stop runs on its own thread so that this one can keep pumping alice while it is under
    // way.
    std::thread stopper([&] { EXPECT_EQ(host.stop(), 0); });
    const bool told =
        pumpUntil({&alice->client}, [&] { return alice->rec.has("disconnected ServerShutdown"); });
    // Joined before the result is checked: destroying a thread that is still joinable would
    // terminate the whole test program.
    stopper.join();
    EXPECT_TRUE(told);
}

}  // namespace
}  // namespace tests
