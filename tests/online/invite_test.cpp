// Invitations end to end: the online players of each scope, the invitation by private chat
// message, the badge, the accept and its confirm, and a whole duel against the bot.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <thread>

#include "game/online/ReconnectBackoff.h"
#include "http_client.h"
#include "net/chat_client.h"
#include "online_fixture.h"

namespace testkit {
namespace {

using nlohmann::json;

// The form of the latest online-players request: name -> value.
std::map<std::string, std::string> LastPlayersForm(DrivenClient& c) {
    json sent = c.Must({{"cmd", "requests"}})["requests"];
    std::map<std::string, std::string> form;
    for (const json& r : sent) {
        if (r["kind"] != "GetOnlinePlayer")
            continue;
        form.clear();
        for (const json& f : r["fields"])
            form[f[0].get<std::string>()] = f[1].get<std::string>();
    }
    return form;
}

class Invitations : public OnlineTest {
  protected:
    // A picks the scope (and brand) and the type, and waits for the invite list to load.
    json OpenInviteList(DrivenClient& a, const std::string& scope, const std::string& brand) {
        a.Must({{"cmd", "SetGame"}, {"value", scope}});
        if (!brand.empty()) {
            json pick = json::object();
            for (int tries = 0; tries < 50 && !pick.value("ok", false); ++tries) {
                pick = a.Send({{"cmd", "brand"}, {"name", brand}});
                if (!pick.value("ok", false))
                    Idle(a, 0.2);
            }
            EXPECT_TRUE(pick.value("ok", false)) << pick.dump();
        }
        a.Must({{"cmd", "SetGameType"}, {"value", "CLASSIC"}});
        UntilOnline(a, "/invite/shown", true);
        a.Send({{"cmd", "until_online"},
                {"field", "/invite/rows/0/user_id"},
                {"equals", "never"},
                {"timeout", 1.5}});
        return Online(a)["invite"];
    }

    // A signed-in raw chat client of the employee, for messages a test sends by hand.
    std::unique_ptr<net::ChatClient> RawChat(const std::string& employee) {
        Reply login =
            postForm(server->baseUrl() + "/v1/api/userlogin", {{"employee_id", employee}});
        const std::string token = json::parse(login.body).value("token", "");
        auto chat = std::make_unique<net::ChatClient>();
        chat->connect("ws://127.0.0.1:" + std::to_string(server->port()) + "/chat", "duelvane-chat",
                      "v1", token);
        for (int i = 0; i < 400 && !chat->isConnected(); ++i) {
            chat->service();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        EXPECT_TRUE(chat->isConnected());
        return chat;
    }

    // Sends from the raw client while the driven one runs, until its badge reads count.
    void SendAndSee(net::ChatClient& from, DrivenClient& to, const std::string& toUser,
                    const std::string& text, int badge) {
        from.sendPrivate(toUser, text);
        for (int i = 0; i < 20; ++i)
            from.service();
        json seen = to.Send({{"cmd", "until_online"},
                             {"field", "/chat/badge"},
                             {"equals", badge},
                             {"timeout", 10}});
        EXPECT_TRUE(seen.value("ok", false)) << text << ": " << seen.dump();
        from.service();
    }
};

TEST_F(Invitations, ADealershipDuelRunsFromTheListToTheResultAgainstTheBotWhichThenWaitsAgain) {
    StartServices({.gameTimer = "0.40", .roundTimer = "0.08", .mini = 5});
    auto bot = Client("E1005", {"--bot"});
    auto a = Client("E1001", {"--autoplay"});
    const json invite = OpenInviteList(*a, "DEALERSHIP", "");
    EXPECT_EQ(invite["title"], "DEALERSHIP players");
    ASSERT_FALSE(invite["rows"].empty()) << invite.dump();
    EXPECT_EQ(invite["rows"][0]["user_id"], "105");
    EXPECT_EQ(invite["rows"][0]["name"], "Priya Natarajan");
    EXPECT_EQ(invite["rows"][0]["organisation"], "Harbourside Motors");
    EXPECT_EQ(LastPlayersForm(*a),
              (std::map<std::string, std::string>{
                  {"user_id", "101"}, {"online_player_type", "2"}, {"uno_id", "UNO-1001"}}));
    EXPECT_FALSE(a->Send({{"cmd", "invite"}, {"user_id", "999"}}).value("ok", true))
        << "a row that is not shown cannot be pressed";

    a->Must({{"cmd", "invite"}, {"user_id", "105"}});
    UntilOnline(*a, "/in_room", true);
    // The bot accepts after a second or two; A's waiting screen gives way to the match.
    BothUntilState(*a, *bot, "/gameState", "PLAY", 30);
    EXPECT_EQ(Online(*bot)["chat"]["rows"][0]["text"],
              "You were invited to play <b>Mara</b> for <b>CLASSIC</b> Game - "
              "<b>DEALERSHIP</b> Group");
    // The match plays to the result on both, ending on time (a whole-numbered count property
    // on the wire once went unread here), and both reports reach the server.
    BothUntilState(*a, *bot, "/result/shown", true, 120);
    const int resultA = State(*a)["result"]["gameResult"];
    const int resultB = State(*bot)["result"]["gameResult"];
    Idle(*a, 1.5);
    EXPECT_EQ(PlayedAndWon("2", 101), (std::pair{1, resultA == 1 ? 1 : 0}));
    EXPECT_EQ(PlayedAndWon("2", 105), (std::pair{1, resultB == 1 ? 1 : 0}));
    // The bot leaves the result by itself and waits for the next invitation.
    bot->Must({{"cmd", "until_online"}, {"field", "/in_room"}, {"equals", false}, {"timeout", 20}});
    EXPECT_TRUE(Online(*bot)["chat"]["connected"]);
}

TEST_F(Invitations, BrandAndGroupListsAskForTheirScopeAndTheInvitedPlayerAccepts) {
    StartServices();
    struct Case {
        const char* scope;
        const char* brand;
        const char* title;
        std::map<std::string, std::string> form;
    };
    const Case cases[] = {
        {"BRAND",
         "Voltara",
         "Voltara players",
         {{"user_id", "101"}, {"online_player_type", "3"}, {"brand_name", "voltara"}}},
        {"VARNHOLT", "", "Varnholt players", {{"user_id", "101"}, {"online_player_type", "4"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scope);
        auto b = Client("E1002");  // Northgate, which sells Voltara too
        auto a = Client("E1001");
        const json invite = OpenInviteList(*a, c.scope, c.brand);
        EXPECT_EQ(invite["title"], c.title);
        EXPECT_EQ(LastPlayersForm(*a), c.form);
        a->Must({{"cmd", "invite"}, {"user_id", "102"}});
        UntilOnline(*a, "/in_room", true);
        // B's badge shows the invitation; B accepts it and says YES.
        json badge = b->Must(
            {{"cmd", "until_online"}, {"field", "/chat/badge"}, {"equals", 1}, {"timeout", 10}});
        json chat = Online(*b)["chat"];
        EXPECT_TRUE(chat["badge_shown"]);
        const std::string text = chat["rows"][0]["text"];
        EXPECT_NE(text.find(std::string("<b>") + c.scope + "</b> Group"), std::string::npos)
            << text;
        b->Must({{"cmd", "accept"}, {"index", 0}});
        BothUntilState(*a, *b, "/gameState", "PLAY", 30);
        EXPECT_EQ(State(*a)["game"], c.scope);
        EXPECT_EQ(State(*b)["game"], c.scope);
        a->Quit();
        b->Quit();
    }
}

TEST_F(Invitations, TheBadgeCountsOthersMessagesAndAConfirmJoinsOnce) {
    StartServices();
    auto b = Client("E1005");
    auto raw = RawChat("E1001");
    const std::string room = "1019KqzT2";
    const std::string invitation =
        "You were invited to play <b>Mara L</b> for <b>MINI</b> Game - "
        "<b>DEALERSHIP</b> Group#" +
        room;
    SendAndSee(*raw, *b, "105", invitation, 1);
    SendAndSee(*raw, *b, "105", "Coffee at ten?", 2);
    SendAndSee(*raw, *b, "105", invitation, 3);
    json chat = Online(*b)["chat"];
    ASSERT_EQ(chat["rows"].size(), 3u);
    EXPECT_EQ(chat["rows"][1]["text"], "Coffee at ten?") << "newest first";
    EXPECT_EQ(chat["rows"][0]["room"], room);
    EXPECT_EQ(chat["rows"][1]["room"], "");
    EXPECT_TRUE(std::regex_match(chat["rows"][0]["time"].get<std::string>(),
                                 std::regex(R"(([1-9]|1[0-2]):[0-5]\d:[0-5]\d (AM|PM))")))
        << chat["rows"][0]["time"];
    // Opening the list clears the badge; the next invitation shows 1.
    b->Must({{"cmd", "press"}, {"path", "Canvas/MainContainer/HomeTab/NotificationButton"}});
    chat = Online(*b)["chat"];
    EXPECT_EQ(chat["badge"], 0);
    EXPECT_FALSE(chat["badge_shown"]);
    SendAndSee(*raw, *b, "105", invitation, 1);

    // A message without a room says so instead of joining.
    b->Must({{"cmd", "accept"}, {"index", 2}});
    EXPECT_NE(Online(*b)["message"]["text"].get<std::string>().find("cannot be used"),
              std::string::npos);
    b->Must({{"cmd", "press"}, {"path", "MessageBox/MsgBox/Box/OkButton"}});

    // Declined: a later OK joins nothing. Confirmed: the room (missing) is joined once and the
    // service's message comes with CLOSE; that OK joins nothing more.
    b->Must({{"cmd", "accept"}, {"index", 0}, {"yes", false}});
    EXPECT_FALSE(Online(*b)["connected"]) << "NO connects nothing";
    b->Must({{"cmd", "accept"}, {"index", 0}});
    json closed = b->Send(
        {{"cmd", "until_online"}, {"field", "/message/ok"}, {"equals", "CLOSE"}, {"timeout", 10}});
    EXPECT_TRUE(closed.value("ok", false)) << closed.dump();
    EXPECT_EQ(Online(*b)["chat"]["rows"].size(), 4u) << "the row stays";

    // A message of one's own makes no row.
    auto self = RawChat("E1005");
    self->sendPrivate("105", invitation);
    for (int i = 0; i < 20; ++i)
        self->service();
    Idle(*b, 1.0);
    EXPECT_EQ(Online(*b)["chat"]["rows"].size(), 4u);
}

TEST_F(Invitations, NobodyOnlineShowsTheNoticeSayingWhyInTheScopesWords) {
    StartServices();
    auto a = Client("E1001");  // Mara, of a dealership that sells Voltara and Corvane
    struct Case {
        const char* scope;
        const char* brand;
        const char* says;
    };
    for (const Case& c :
         {Case{"DEALERSHIP", "", "No colleague at your dealership is online"},
          Case{"BRAND", "Voltara", "No dealer of Voltara is online"},
          Case{"BRAND", "Ometra",
               "Your dealership does not sell Ometra, so none of its dealers can be listed. You "
               "can duel dealers of Voltara and Corvane."},
          Case{"VARNHOLT", "", "Nobody else in the group is online"}}) {
        const json invite = OpenInviteList(*a, c.scope, c.brand);
        EXPECT_TRUE(invite["rows"].empty()) << c.scope << c.brand;
        EXPECT_TRUE(invite["no_players"]) << c.scope << c.brand;
        const std::string said =
            a->Must({{"cmd", "text"},
                     {"path", "Canvas/InvitePlayer/InvitePlayerScreen/NoPlayerMsg/Body"}})["text"];
        EXPECT_NE(said.find(c.says), std::string::npos) << said;
        a->Must({{"cmd", "press"}, {"path", "Canvas/InvitePlayer/InvitePlayerScreen/Back"}});
        Idle(*a, 1.5);
    }
    EXPECT_TRUE(Online(*a)["chat"]["connected"]);
}

TEST_F(Invitations, AGuestConnectsNothingToTheChatService) {
    StartServices();
    const std::string ws = "ws://127.0.0.1:" + std::to_string(server->port());
    DrivenClient guest(DUELVANE_CLIENT_BIN,
                       {"--api-base", server->baseUrl() + "/v1/api/", "--operator-api",
                        standin->baseUrl() + "/api/", "--room-url", ws + "/rooms", "--chat-url",
                        ws + "/chat", "--data", (dir.path() / "guest").string(), "--config", config,
                        "--launch-data", "not a hand-off"},
                       dir.path() / "guest.err");
    guest.Must(
        {{"cmd", "until"}, {"path", "Canvas/GuestButton"}, {"active", true}, {"timeout", 30}});
    guest.Must({{"cmd", "press"}, {"path", "Canvas/GuestButton"}});
    guest.Must(
        {{"cmd", "until"}, {"path", "Canvas/MainContainer"}, {"active", true}, {"timeout", 30}});
    Idle(guest, 3.0);
    const json chat = guest.Must({{"cmd", "online"}})["chat"];
    EXPECT_FALSE(chat["connected"]);
    EXPECT_EQ(chat["reconnect_tries"], 0) << "nothing was tried, so nothing reconnects";
}

TEST(ReconnectBackoff, DoublesFromHalfASecondWithJitterUpToTheCapAndStartsAgainAfterSuccess) {
    game::ReconnectBackoff backoff(0.5, 30.0);
    // A fifth either side of 0.5, 1, 2, 4, ... and never past 30 s.
    const std::pair<double, double> steps[] = {{0.0, 0.4}, {1.0, 1.2},  {0.5, 2.0},
                                               {0.5, 4.0}, {0.5, 8.0},  {0.5, 16.0},
                                               {0.5, 30.}, {0.0, 30.0}, {0.99, 30.0}};
    for (const auto& [jitter, expected] : steps)
        EXPECT_NEAR(backoff.Next(jitter), expected, 1e-9) << backoff.Tries();
    for (int i = 0; i < 100; ++i)
        EXPECT_LE(backoff.Next(1.0), 30.0);
    backoff.Reset();
    EXPECT_DOUBLE_EQ(backoff.Next(0.5), 0.5);
}

TEST_F(Invitations, ALostChatLinkComesBackWithBackOffAndARefusedTokenSignsInAgain) {
    StartServices();
    auto b = Client("E1005");
    UntilOnline(*b, "/chat/connected", true);
    serverPort = server->port();
    StopServer();
    // Down: the attempts spread out rather than spin.
    Idle(*b, 4);
    json chat = Online(*b)["chat"];
    EXPECT_FALSE(chat["connected"]);
    EXPECT_GE(chat["reconnect_tries"].get<int>(), 2);
    EXPECT_LE(chat["reconnect_tries"].get<int>(), 5) << "no tight loop";
    // Back with another secret: the old token is refused, the client signs in again once and
    // the chat link comes back.
    tokenSecret = "another-online-play-test-secret-0123456789";
    StartServices();
    UntilOnline(*b, "/chat/connected", true, 60);
    int logins = 0;
    const json sent = b->Must({{"cmd", "requests"}})["requests"];
    for (const json& r : sent)
        logins += r["kind"] == "Login";
    EXPECT_EQ(logins, 2);
}

}  // namespace
}  // namespace testkit
