// The match messages as they cross the wire: a room client of our own stands in for the invited
// device and records, in order and with their argument types, what the dealing device sends at
// the start.
#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "http_client.h"
#include "net/room_client.h"
#include "online_fixture.h"

namespace testkit {
namespace {

using nlohmann::json;

// The type letters of a call's arguments: s string, b bool, i int, a int array.
std::string Types(const net::Args& args) {
    std::string t;
    for (const net::Arg& a : args) {
        t += std::holds_alternative<std::string>(a)    ? 's'
             : std::holds_alternative<bool>(a)         ? 'b'
             : std::holds_alternative<std::int32_t>(a) ? 'i'
                                                       : 'a';
    }
    return t;
}

struct Recorder : net::RoomListener {
    std::vector<std::pair<std::string, net::Args>> calls;
    bool joined = false;
    void onRoomJoined() override { joined = true; }
    void onRpc(std::int32_t, const std::string& method, const net::Args& args) override {
        calls.emplace_back(method, args);
    }
};

class MessageSequence : public OnlineTest {};

TEST_F(MessageSequence, TheDealingDeviceSendsTheDealThenTheStartInOrderWithTheirTypes) {
    StartServices();
    auto a = Client("E1001", {"--seed", "21"});
    const std::string room = Host(*a, "DEALERSHIP", "MINI", "105");

    // The invited device: signed in as E1005, joins by name and answers as the game would.
    Reply login = postForm(server->baseUrl() + "/v1/api/userlogin", {{"employee_id", "E1005"}});
    const std::string token = json::parse(login.body).value("token", "");
    ASSERT_FALSE(token.empty()) << login.body;
    Recorder rec;
    net::RoomClient b(&rec);
    b.connect("ws://127.0.0.1:" + std::to_string(server->port()) + "/rooms", "duelvane-rooms", "v1",
              "Priya Natarajan", token);
    // Runs A (paced by a driver command) while this thread services B, until B holds n calls.
    auto runUntilCalls = [&](std::size_t n, double seconds) {
        auto pumpA = std::async(std::launch::async, [&] { Idle(*a, seconds); });
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < end) {
            b.service();
            if (b.isConnected() && !b.inLobby() && !b.inRoom() && !rec.joined)
                b.joinLobby();
            if (b.inLobby() && !rec.joined)
                b.join(room);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        pumpA.get();
        return rec.calls.size() >= n;
    };
    ASSERT_TRUE(runUntilCalls(2, 4)) << rec.calls.size();
    ASSERT_EQ(rec.calls.size(), 2u) << "the deal: the hands, then the identities";
    EXPECT_EQ(rec.calls[0].first, "RpcSendRecivedCardIds");
    EXPECT_EQ(Types(rec.calls[0].second), "aaii");
    const auto& mine = std::get<std::vector<std::int32_t>>(rec.calls[0].second[0]);
    EXPECT_EQ(mine.size(), 5u);
    EXPECT_EQ(std::get<std::int32_t>(rec.calls[0].second[2]), 2) << "DEALERSHIP";
    EXPECT_EQ(std::get<std::int32_t>(rec.calls[0].second[3]), 1) << "MINI";
    EXPECT_EQ(rec.calls[1].first, "RpcPlayerDetail");
    EXPECT_EQ(Types(rec.calls[1].second), "ss");
    // The first identity is the receiver's own, as JSON without white space.
    EXPECT_EQ(std::get<std::string>(rec.calls[1].second[0]),
              R"({"PlayerId":"105","PlayerName":"HARBOURSIDE MOTORS\n <B>PRIYA N"})");

    // Ready: the master starts and hands the other device its first-turn flag.
    b.rpc("RpcGameReady", {});
    ASSERT_TRUE(runUntilCalls(3, 5));
    EXPECT_EQ(rec.calls[2].first, "RpcStartGame");
    EXPECT_EQ(Types(rec.calls[2].second), "b");
    EXPECT_TRUE(std::get<bool>(rec.calls[2].second[0]))
        << "after the app starts, the invited player moves first";
    // The dealing device now waits for the other's pick: nothing more arrives on its own.
    runUntilCalls(4, 1.5);
    EXPECT_EQ(rec.calls.size(), 3u) << rec.calls.back().first;
}

}  // namespace
}  // namespace testkit
