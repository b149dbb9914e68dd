// A modified device against the room service's referee: a room client of our own speaks the
// protocol as a cheating player's device would, against a real client on the other side. Each
// cheat is refused or ends the match as the rules say, and the standings afterwards show exactly
// what was honestly won.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <future>
#include <thread>

#include "game/core/SeededMatch.h"
#include "http_client.h"
#include "net/chat_client.h"
#include "net/room_client.h"
#include "online_fixture.h"

namespace testkit {
namespace {

using nlohmann::json;

// The cheating device: every call, property change and error the room service sends it.
struct Device : net::RoomListener {
    Device() : client(this) {}
    net::RoomClient client;
    std::vector<std::pair<std::string, net::Args>> calls;
    std::vector<net::Props> changes;
    std::vector<std::int32_t> errors;
    bool joined = false;
    std::optional<std::int32_t> joinFailed;
    void onRoomJoined() override { joined = true; }
    void onJoinFailed(std::int32_t code, const std::string&) override { joinFailed = code; }
    void onRpc(std::int32_t, const std::string& method, const net::Args& args) override {
        calls.emplace_back(method, args);
    }
    void onPropsChanged(const net::Props& c) override { changes.push_back(c); }
    void onError(std::int32_t code, const std::string&) override { errors.push_back(code); }
    bool got(const std::string& method) const {
        return std::any_of(calls.begin(), calls.end(),
                           [&](const auto& c) { return c.first == method; });
    }
    const net::Args* last(const std::string& method) const {
        for (auto it = calls.rbegin(); it != calls.rend(); ++it) {
            if (it->first == method)
                return &it->second;
        }
        return nullptr;
    }
};

class Cheating : public OnlineTest {
  protected:
    std::string TokenOf(const std::string& employee) {
        Reply r = postForm(server->baseUrl() + "/v1/api/userlogin", {{"employee_id", employee}});
        return json::parse(r.body, nullptr, false).value("token", "");
    }

    void Connect(Device& d, const std::string& employee) {
        const std::string token = TokenOf(employee);
        ASSERT_FALSE(token.empty());
        tokens[&d] = token;
        // A nick that names a colleague: the room service names the player from the directory.
        d.client.connect("ws://127.0.0.1:" + std::to_string(server->port()) + "/rooms",
                         "duelvane-rooms", "v1", "Tobias Renner", token);
        ASSERT_TRUE(Run(nullptr, d, 5, [&] {
            if (d.client.isConnected() && !d.client.inLobby())
                d.client.joinLobby();
            return d.client.inLobby();
        }));
    }

    // Runs the real client (paced by short driver commands) while this thread services the
    // device, until done holds or the time is up; the device is serviced until the client's last
    // command ends, so its link never goes silent.
    bool Run(DrivenClient* a, Device& d, double seconds, const std::function<bool()>& done) {
        std::atomic<bool> stop{false};
        std::future<void> pump;
        if (a) {
            pump = std::async(std::launch::async, [&] {
                while (!stop)
                    Idle(*a, 0.2);
            });
        }
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        bool held = false;
        while (!held && std::chrono::steady_clock::now() < end) {
            d.client.service();
            held = done && done();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        stop = true;
        while (pump.valid() &&
               pump.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready)
            d.client.service();
        return held;
    }

    // Runs both until the real client's match state satisfies the test.
    bool Until(DrivenClient& a, Device& d, double seconds,
               const std::function<bool(const json&)>& holds) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < end) {
            if (holds(State(a)))
                return true;
            Run(&a, d, 0.3, nullptr);
        }
        return holds(State(a));
    }

    Reply Report(Device& d, const std::string& path, const Fields& fields) {
        return postForm(server->baseUrl() + "/v1/api/" + path, fields,
                        {{"Authorization: Bearer " + tokens[&d]}, ""});
    }

    // The catalogue's card records as the server serves them.
    std::vector<game::CardRecord> Catalogue() {
        const json list = json::parse(get(server->baseUrl() + "/v1/api/cardlist").body);
        std::vector<game::CardRecord> out;
        for (const json& c : list["data"]["cards"]) {
            game::CardRecord r;
            r.id = game::CardId(c["id"].get<std::int32_t>());
            const char* keys[] = {"start_price",      "maximum_range", "charging_time",
                                  "battery_capacity", "power",         "boot_capacity"};
            for (int i = 0; i < 6; ++i) {
                const json& v = c[keys[i]];
                r.values[static_cast<std::size_t>(i)] =
                    v.is_string() ? std::stof(v.get<std::string>()) : v.get<float>();
            }
            out.push_back(r);
        }
        return out;
    }

    std::map<Device*, std::string> tokens;
};

std::vector<std::int32_t> Ints(const net::Args& a, std::size_t i) {
    return std::get<std::vector<std::int32_t>>(a.at(i));
}

TEST_F(Cheating, AModifiedGuestDeviceWinsNothingAndTheHonestPlayersWinIsRecorded) {
    StartServices({.gameTimer = "3.00", .roundTimer = "0.20", .mini = 5});
    auto a = Client("E1001");  // Mara, the honest host
    const std::string room = Host(*a, "DEALERSHIP", "MINI", "105");
    Device b;  // Priya's modified device
    Connect(b, "E1005");
    b.client.join(room);
    ASSERT_TRUE(Run(a.get(), b, 10, [&] { return b.got("RpcPlayerDetail"); }));
    EXPECT_EQ(std::get<std::string>(b.last("RpcPlayerDetail")->at(0)),
              R"({"PlayerId":"105","PlayerName":"PRIYA NATARAJAN"})")
        << "the names are the directory's, not the nick the device gave";
    Run(a.get(), b, 3, nullptr);  // the host lays its hands out
    b.client.rpc("RpcGameReady", {});
    ASSERT_TRUE(Run(a.get(), b, 8, [&] { return b.got("RpcStartGame"); })) << State(*a).dump();
    ASSERT_TRUE(std::get<bool>(b.last("RpcStartGame")->at(0))) << "the invited player moves first";
    const json before = State(*a);
    ASSERT_EQ(before["gameState"], "PLAY");

    // On its own turn the device tries what the tables would take from it.
    struct Cheat {
        const char* name;
        std::function<void()> send;
    };
    const std::vector<std::int32_t> stacked{Ints(*b.last("RpcSendRecivedCardIds"), 1)[0]};
    const Cheat cheats[] = {
        {"its own time-out at once", [&] { b.client.rpc("RpcDrawProcess", {}); }},
        {"the match's end while ahead",
         [&] {
             b.client.setProps(
                 {{"MatchEndUser", std::int32_t{5}}, {"MatchEndOpponent", std::int32_t{0}}});
         }},
        {"the other's round timed out",
         [&] {
             b.client.setProps({{"st", 0.0}});
         }},
        {"the game clock moved",
         [&] {
             b.client.setProps({{"gst", 1.0}});
         }},
        {"a deal of its own",
         [&] {
             b.client.rpc("RpcSendRecivedCardIds", {stacked, stacked, std::int32_t{2}, 1});
         }},
    };
    for (const Cheat& c : cheats) {
        c.send();
        Run(a.get(), b, 0.6, nullptr);
        const json now = State(*a);
        EXPECT_EQ(now["gameState"], "PLAY") << c.name;
        EXPECT_EQ(now["round"], 0) << c.name;
        EXPECT_EQ(now["myPlayer"]["hand"], before["myPlayer"]["hand"]) << c.name;
        EXPECT_NE(now["timers"]["game"], "Game 0:00 remaining") << c.name;
    }

    // A round played by the rules, lost on purpose, so that the turn passes to the host.
    const net::Args& deal = *b.last("RpcSendRecivedCardIds");
    std::map<std::int32_t, game::CardRecord> byId;
    for (const auto& card : Catalogue())
        byId[card.id.value] = card;
    auto records = [&](const std::vector<std::int32_t>& ids) {
        std::vector<game::CardRecord> out;
        for (std::int32_t id : ids)
            out.push_back(byId.at(id));
        return out;
    };
    game::MatchCore core;
    core.Deal(records(Ints(deal, 1)), records(Ints(deal, 0)), game::Side::User);
    std::optional<game::RoundOutcome> round;
    for (int i = 0; i < 6 && (!round || round->result == game::RoundResult::WIN); ++i)
        round = core.Resolve(i);
    ASSERT_TRUE(round && round->result != game::RoundResult::WIN);
    const auto result = static_cast<std::int32_t>(round->result);
    const std::int32_t index = *round->attribute;
    b.client.rpc("RpcSetWinLoseColor", {result, result == 1 ? 0 : 2, index});
    b.client.rpc("RpcDisplayPopUP", {index});
    b.client.rpc(result == 1 ? "RpcLosingProcess" : "RpcDrawProcess", {});
    ASSERT_TRUE(Run(a.get(), b, 10, [&] { return b.got("RpcSwitchTurn"); }));
    b.client.rpc("RpcSetTurn", {true});
    ASSERT_TRUE(Until(*a, b, 5, [](const json& st) { return st["isMyTurn"] == true; }));
    EXPECT_EQ(State(*a)["round"], 1);

    // On the host's turn: a pick made for it.
    b.client.rpc("RpcCheckResult", {std::int32_t{2}});
    Run(a.get(), b, 1, nullptr);
    const json picked = State(*a);
    EXPECT_EQ(picked["round"], 1) << "the host picked nothing it was not asked to";
    EXPECT_FALSE(picked["roundPopUp"]["shown"]);

    // Behind, the device says the tables disagree: the server's table agrees with the host's,
    // so the device forfeits and the host wins.
    b.client.setProps({{"MatchBroken", true}});
    ASSERT_TRUE(Until(*a, b, 10, [](const json& st) { return st["result"]["panel"] == "win"; }))
        << State(*a).dump();
    EXPECT_FALSE(b.errors.empty()) << "the device is told it forfeited";
    Idle(*a, 2);  // the host's report goes out

    EXPECT_EQ(Report(b, "matchwin", {{"leader_board_type", "2"}, {"user_id", "105"}}).status, 409)
        << "the loser's win report is refused";
    EXPECT_EQ(PlayedAndWon("2", 101), std::make_pair(1, 1));
    EXPECT_EQ(PlayedAndWon("2", 105), std::make_pair(1, 0));
}

TEST_F(Cheating, AModifiedHostDeviceCannotStackTheDealNorCountAMatchTwice) {
    StartServices({.gameTimer = "3.00", .roundTimer = "0.30", .mini = 5});
    const std::vector<game::CardRecord> catalogue = Catalogue();
    std::vector<std::int32_t> ids;
    for (const auto& c : catalogue)
        ids.push_back(c.id.value);
    struct Case {
        const char* name;
        const char* room;
        // The two hands the device deals, given the room's seed.
        std::function<std::array<std::vector<std::int32_t>, 2>(std::int64_t)> deal;
        int times;
        bool started;  // the honest device gets its hands and the match counts once
    };
    auto fair = [&](std::int64_t seed) {
        game::SeededDraws draws(static_cast<std::uint64_t>(seed));
        return game::DealFromSeed(ids, 5, draws);
    };
    const Case cases[] = {
        {"a stacked deck", "105aBcDeF",
         [&](std::int64_t seed) {
             auto hands = fair(seed);
             std::swap(hands[0][0], hands[1][0]);
             return hands;
         },
         1, false},
        {"one card each", "105gHiJkL",
         [&](std::int64_t seed) {
             auto hands = fair(seed);
             hands[0].resize(1);
             hands[1].resize(1);
             return hands;
         },
         1, false},
        {"the room's deal sent five times", "105mNoPqR", fair, 5, true},
    };
    for (const Case& c : cases) {
        auto b = Client("E1001");  // the honest invited player
        Device host;
        Connect(host, "E1005");
        net::RoomOptions options;
        options.visible = false;
        options.maxPlayers = 2;
        options.expectedUsers = {"101"};
        host.client.createOrJoin(c.room, options);
        ASSERT_TRUE(Run(nullptr, host, 5, [&] { return host.joined; })) << c.name;
        b->Must({{"cmd", "join"}, {"room", c.room}});
        std::optional<std::int64_t> seed;
        ASSERT_TRUE(Run(b.get(), host, 10, [&] {
            for (const auto& change : host.changes) {
                for (const auto& [key, value] : change) {
                    if (key == "seed")
                        seed = std::get<std::int32_t>(value);
                }
            }
            return seed.has_value();
        })) << c.name;
        const auto hands = c.deal(*seed);
        for (int i = 0; i < c.times; ++i)
            host.client.rpc("RpcSendRecivedCardIds",
                            {hands[0], hands[1], std::int32_t{2}, std::int32_t{1}});
        Run(b.get(), host, 2, nullptr);
        const json state = State(*b);
        EXPECT_EQ(state["myPlayer"]["hand"].size(), c.started ? 5u : 0u) << c.name;
        EXPECT_NE(state["gameState"], "PLAY") << c.name;
        host.client.leave();
        Run(b.get(), host, 1, nullptr);
        b->Quit();
        EXPECT_EQ(PlayedAndWon("2", 101), std::make_pair(c.started ? 1 : 0, 0)) << c.name;
        EXPECT_EQ(PlayedAndWon("2", 105), std::make_pair(c.started ? 1 : 0, 0)) << c.name;
    }
}

TEST_F(Cheating, RoomsAndInvitationsBelongToTheirOwners) {
    StartServices();
    // A closed room: the other member cannot reopen it, and no third user takes a seat.
    Device owner, guest, third;
    Connect(owner, "E1005");
    Connect(guest, "E1001");
    Connect(third, "E1002");
    net::RoomOptions options;
    options.visible = false;
    options.maxPlayers = 2;
    options.expectedUsers = {"101"};
    owner.client.createOrJoin("105sTuVwX", options);
    ASSERT_TRUE(Run(nullptr, owner, 5, [&] { return owner.joined; }));
    guest.client.join("105sTuVwX");
    ASSERT_TRUE(Run(nullptr, guest, 5, [&] { return guest.joined; }));
    owner.client.setOpen(false);
    guest.client.setOpen(true);
    ASSERT_TRUE(Run(nullptr, guest, 5, [&] { return !guest.errors.empty(); }));
    guest.client.leave();
    Run(nullptr, guest, 0.3, nullptr);
    third.client.join("105sTuVwX");
    ASSERT_TRUE(Run(nullptr, third, 5, [&] { return third.joinFailed.has_value(); }));
    owner.client.setOpen(true);
    Run(nullptr, owner, 0.3, nullptr);
    third.client.join("105sTuVwX");
    ASSERT_TRUE(Run(nullptr, third, 5, [&] { return third.joinFailed.has_value(); }));
    EXPECT_FALSE(third.joined) << "the room's second seat stays Mara's";

    // An invitation from another dealership's user whose text names a colleague, for a room
    // that is not the sender's: the row names the sender, and the room does not join.
    auto mara = Client("E1001");
    struct Listener : net::ChatListener {
    } quiet;
    net::ChatClient chat(&quiet);
    chat.connect("ws://127.0.0.1:" + std::to_string(server->port()) + "/chat", "duelvane-chat",
                 "v1", TokenOf("E1003"));  // Ines, Riverbend Cars
    const auto pumpChat = [&](double seconds) {
        auto pump = std::async(std::launch::async, [&] { Idle(*mara, seconds); });
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < end) {
            chat.service();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        pump.get();
    };
    pumpChat(1.5);
    ASSERT_TRUE(chat.isConnected());
    chat.sendPrivate("101",
                     "You were invited to play <b>Priya</b> for <b>CLASSIC</b> Game - "
                     "<b>DEALERSHIP</b> Group#105sTuVwX");
    // A flood: only the chat service's allowance per sender reaches the list.
    for (int i = 0; i < 40; ++i)
        chat.sendPrivate("101",
                         "You were invited to play <b>Priya</b> for <b>MINI</b> Game - "
                         "<b>VARNHOLT</b> Group#103abcdef");
    pumpChat(3);
    const json rows = Online(*mara)["chat"]["rows"];
    ASSERT_FALSE(rows.empty());
    EXPECT_LE(rows.size(), 20u) << "the list is bounded";
    for (const json& row : rows)
        EXPECT_EQ(row["text"].get<std::string>().find("Priya"), std::string::npos) << row.dump();
    EXPECT_NE(rows.back()["text"].get<std::string>().find("<b>Ines</b>"), std::string::npos)
        << rows.back().dump();
}

TEST_F(Cheating, AnHonestSoloMatchRecordsOneStartAndItsWin) {
    StartServices({.gameTimer = "2.00", .roundTimer = "0.10", .mini = 5});
    // The server deals every match from one seed here, and the client's own picks follow its
    // --seed: with these two the user wins on cards in eight rounds.
    auto a = Client("E1001", {"--autoplay", "--seed", "6"});
    a->Must({{"cmd", "SetGame"}, {"value", "SOLO_PLAY"}});
    a->Must({{"cmd", "SetGameType"}, {"value", "MINI"}});
    UntilState(*a, "/gameState", "GAME_OVER", 150);
    Idle(*a, 2);  // the win report goes out
    const json end = State(*a);
    ASSERT_EQ(end["result"]["panel"], "win") << end.dump();
    // The server dealt the seed, replayed the reported picks and counted the win they bore out.
    EXPECT_EQ(PlayedAndWon("1", 101), std::make_pair(1, 1)) << end.dump();
}

}  // namespace
}  // namespace testkit
