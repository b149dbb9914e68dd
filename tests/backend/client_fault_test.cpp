// The headless client against the scripted loopback server: a failed catalogue with its retry,
// pictures that fail, a second load, the picture totals, the presence rhythm and a failed look-up.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "client_fixture.h"
#include "engine/log.h"
#include "engine/picture_decode.h"
#include "fault_http_server.h"
#include "game/backend/APIManager.h"
#include "game/backend/AllCardsManager.h"
#include "game/backend/AuthSession.h"
#include "game/backend/CatalogueLoad.h"
#include "game/backend/OpenOtherApp.h"
#include "game/shell/MessageBox.h"
#include "game/shell/UIManager.h"
#include "test_pictures.h"

using namespace backendtest;

namespace {

// Drives the client against a scripted server inside the test process, so that failures, delays
// and odd replies come exactly when a test wants them. A test sets its routes, starts the client
// as a guest or with a hand-off, pumps frames until the menu or a message appears, and compares
// the client's state with the requests the server received. Setting a route again replaces its
// reply, which is how a failure turns into a success midway. The fixture supplies working pictures
// for card ids 1 to 9 and collects the log lines.
struct TestCard {
    int id;
    std::string name;
};

std::string CardList(const FaultHttpServer& s, const std::vector<TestCard>& cards,
                     const char* gameTimer = "5.30", bool success = true) {
    std::string out =
        std::string(R"({"success":)") + (success ? "true" : "false") + R"(,"data":{"cards":[)";
    for (std::size_t i = 0; i < cards.size(); ++i) {
        const TestCard& c = cards[i];
        // The comma goes before each card but the first, so an empty list still gives valid JSON.
        if (i)
            out += ",";
        out += R"({"id":)" + std::to_string(c.id) + R"(,"name":")" + c.name + R"(","image":")" +
               s.base() + "/media/car" + std::to_string(c.id) + R"(.png","logo":")" + s.base() +
               "/media/logo" + std::to_string(c.id) +
               R"(.png","start_price":42000,"maximum_range":480,"charging_time":7.5,)"
               R"("battery_capacity":77.4,"boot_capacity":520,"power":250})";
    }
    // The game timer is put between the quotes exactly as given, so a test can pass spaces around
    // it.
    out += R"(],"global_game_setting":{"game_timer":")" + std::string(gameTimer) +
           R"(","round_timer":"0.45","classic":12,"mini":4}}})";
    return out;
}

class ClientFault : public ClientTest {
  protected:
    FaultHttpServer server;
    // Filled by the log sink for as long as the fixture's sink is installed.
    std::vector<std::string> logLines;
    // The sink that was active before the test, put back in TearDown.
    engine::LogSink previous;

    void SetUp() override {
        // The sink holds a pointer to this fixture, so it must be replaced again before the
        // fixture is destroyed.
        previous = engine::set_log_sink(
            [this](engine::LogLevel, std::string_view t) { logLines.emplace_back(t); });
        // Cars are 20 by 10 and logos 8 by 8. A test that uses an id above 9 needs routes of its
        // own.
        for (int id = 1; id <= 9; ++id) {
            server.route("/media/car" + std::to_string(id) + ".png",
                         FaultReply{200, make_png(20, 10), "image/png"});
            server.route("/media/logo" + std::to_string(id) + ".png",
                         FaultReply{200, make_png(8, 8), "image/png"});
        }
    }
    void TearDown() override {
        // The client ends while the sink is still in place, so what it logs on its way out is
        // collected too; only then is the old sink put back.
        ClientTest::TearDown();
        engine::set_log_sink(previous);
    }
    void StartGuest() {
        StartClient(server.base() + "/v1/api/", server.base() + "/api/", std::nullopt);
    }
    // Counts requests whose path matches exactly; a path that was never asked for gives 0.
    int Requested(const std::string& path) {
        int n = 0;
        for (const auto& r : server.received())
            n += r.path == path;
        return n;
    }
    // The whole line must match, not just a part of it.
    bool Logged(const std::string& line) {
        return std::find(logLines.begin(), logLines.end(), line) != logLines.end();
    }
    // Keeps the catalogue's order, so tests can check order and content in one comparison.
    std::vector<int> CatalogueIds() {
        std::vector<int> ids;
        for (const auto& c : game::AllCardsManager::instance->allCards)
            ids.push_back(c->CARD_ID);
        return ids;
    }
};

TEST_F(ClientFault, FailedCatalogueOffersARetryThatLoadsIt) {
    // An error status with an HTML body stands for a server that cannot answer in JSON at all.
    server.route("/v1/api/cardlist", FaultReply{503, "<html>maintenance</html>", "text/html"});
    StartGuest();
    game::MessageBox* box = nullptr;
    ASSERT_TRUE(pump_until(*eng, [&] {
        // Asked for again in each frame, since the message box may not exist yet; the last pointer
        // found is used after the wait.
        box = game::MessageBox::Ins();
        return box && box->msgBox && box->msgBox->active_self();
    }));
    EXPECT_EQ(box->msgTxt->text(), game::kCatalogueFailed);
    EXPECT_EQ(box->OkText(), game::kRetry);
    EXPECT_FALSE(game::UIManager::ins->loadingCanvas->active_self());
    EXPECT_TRUE(Logged("Failed GetAllCard"));

    // The good reply must be in place before OK is pressed, because the press starts the next
    // request.
    server.route("/v1/api/cardlist", FaultReply{200, CardList(server, {{1, "A"}, {2, "B"}})});
    ASSERT_TRUE(box->okBtn->press());
    ASSERT_TRUE(WaitForMenu());
    // The catalogue turns the server's order round: 1, 2 becomes 2, 1.
    EXPECT_EQ(CatalogueIds(), (std::vector<int>{2, 1}));
    // One failed request and one retry.
    EXPECT_EQ(Requested("/v1/api/cardlist"), 2);
    // The retry handler removed itself: a later OK does not load again.
    EXPECT_EQ(box->OnOkClicked.size(), 0u);
}

TEST_F(ClientFault, CatalogueIsReversedDeduplicatedAndTakesTheTimers) {
    // Id 2 comes twice. The first entry in the server's order wins, so "B again" is dropped and 1,
    // 2, 3 is turned round to 3, 2, 1.
    server.route("/v1/api/cardlist",
                 FaultReply{200, CardList(server, {{1, "A"}, {2, "B"}, {3, "C"}, {2, "B again"}},
                                          " 3.07 ")});
    StartGuest();
    ASSERT_TRUE(WaitForMenu());
    EXPECT_EQ(CatalogueIds(), (std::vector<int>{3, 2, 1}));
    EXPECT_EQ(game::AllCardsManager::instance->GetCardById(2)->CARD_NAME, "B");
    // The digits after the point are seconds, not a fraction: 3.07 is 3 * 60 + 7 = 187. The spaces
    // around the text do not matter.
    EXPECT_EQ(settings.gameTimer, 187);
    // By the same rule 0.45 is no minutes and 45 seconds.
    EXPECT_EQ(settings.roundTimer, 45);
    EXPECT_EQ(settings.classicCardCount, 12);
    EXPECT_EQ(settings.miniCardCount, 4);
    eng->run_frame(1.0 / 60);
    engine::Object* content = game::UIManager::ins->allCardsParent.get();
    ASSERT_EQ(content->children().size(), 3u);
    EXPECT_EQ(content->children()[0]->name(), "C");
    // Three cards need two rows of 533 each, so the half-filled row counts in full.
    EXPECT_FLOAT_EQ(content->rect().size_delta.y, 1066);
    // Logos first, then car pictures, one download each, one after the other.
    EXPECT_EQ(Requested("/media/logo2.png"), 1);
    EXPECT_EQ(Requested("/media/car3.png"), 1);
}

TEST_F(ClientFault, PicturesThatFailBecomePlaceholdersOnePerAddress) {
    server.route("/v1/api/cardlist",
                 FaultReply{200, CardList(server, {{1, "A"}, {2, "B"}, {3, "C"}})});
    // Status and content type claim a picture, but the bytes cannot be decoded, so only the
    // decoder can notice it.
    server.route("/media/logo2.png", FaultReply{200, "<html>no picture</html>", "image/png"});
    server.route("/media/car3.png", FaultReply{404, ""});
    FaultReply slow{200, make_png(20, 10), "image/png"};
    // Holds one picture back so that the other five finish first and the count stays at 5 long
    // enough for a frame to see it.
    slow.delay_seconds = 0.3;
    server.route("/media/car1.png", slow);
    StartGuest();
    // The overlay counts the pictures while they come in.
    std::vector<std::string> seen;
    ASSERT_TRUE(pump_until(*eng, [&] {
        std::string p = game::PictureProgressText();
        // Notes a text only when it differs from the last one, so the list holds the steps of the
        // count and not one entry per frame.
        if (!p.empty() && (seen.empty() || seen.back() != p))
            seen.push_back(p);
        return InMenu();
    }));
    ASSERT_FALSE(seen.empty());
    // Three cards with a logo and a car picture each make six.
    EXPECT_EQ(seen.front(), "Pictures 0 / 6");
    // The five include the two that failed: a failed picture counts as done, or the overlay would
    // never finish.
    EXPECT_NE(std::find(seen.begin(), seen.end(), "Pictures 5 / 6"), seen.end());
    EXPECT_EQ(game::PictureProgressText(), "");

    auto* cards = game::AllCardsManager::instance;
    EXPECT_TRUE(engine::is_placeholder(cards->GetCardById(2)->CARD_LOGO.picture));
    EXPECT_TRUE(engine::is_placeholder(cards->GetCardById(3)->CARD_SPRITE.picture));
    // Logo and car are judged separately: card 3 lost its car picture but keeps its real logo.
    EXPECT_FALSE(engine::is_placeholder(cards->GetCardById(3)->CARD_LOGO.picture));
    EXPECT_FALSE(engine::is_placeholder(cards->GetCardById(1)->CARD_SPRITE.picture));
    EXPECT_EQ(cards->GetCardById(1)->CARD_SPRITE.picture->width, 20);
}

TEST_F(ClientFault, SecondLoadDownloadsOnlyTheNewCardsPictures) {
    server.route("/v1/api/cardlist", FaultReply{200, CardList(server, {{1, "A"}, {2, "B"}})});
    StartGuest();
    ASSERT_TRUE(WaitForMenu());
    // Counts all requests so far, card list included, as the base for the second load.
    auto picturesBefore = server.received().size();

    server.route("/v1/api/cardlist", FaultReply{200, CardList(server, {{1, "A"}, {2, "B"}})});
    game::AllCardsManager::instance->LoadAllCard();
    // The client is still in the menu from the first load, so InMenu alone would be true at once;
    // the request count makes the wait cover the second load.
    ASSERT_TRUE(pump_until(*eng, [&] { return Requested("/v1/api/cardlist") == 2 && InMenu(); }));
    // Leaves time for a needless picture download to reach the server before the count is
    // compared.
    pump_for(*eng, 0.1);
    EXPECT_EQ(server.received().size(), picturesBefore + 1) << "only the card list";
    EXPECT_EQ(CatalogueIds(), (std::vector<int>{2, 1}));

    server.route("/v1/api/cardlist",
                 FaultReply{200, CardList(server, {{1, "A"}, {4, "D"}, {2, "B"}})});
    game::AllCardsManager::instance->LoadAllCard();
    ASSERT_TRUE(pump_until(*eng, [&] { return Requested("/media/car4.png") == 1 && InMenu(); }));
    eng->run_frame(1.0 / 60);
    // Card 4 goes in front although the server lists it between the other two: known cards keep
    // their places and new ones are put before them.
    EXPECT_EQ(CatalogueIds(), (std::vector<int>{4, 2, 1}));
    EXPECT_EQ(Requested("/media/logo4.png"), 1);
    // Still the one download from the first load.
    EXPECT_EQ(Requested("/media/logo1.png"), 1);
    EXPECT_EQ(game::UIManager::ins->allCardsParent->children().size(), 3u);
}

TEST_F(ClientFault, BatchTotalsCountWholeKibibytesAndAddUpAcrossBatches) {
    server.route("/v1/api/cardlist", FaultReply{200, CardList(server, {{1, "A"}})});
    // Each size is rounded down to whole kibibytes on its own: 2048 gives 2, 1500 gives 1 and 1023
    // gives 0, together 3. Adding the 4571 bytes first would give 4.
    server.route("/b/2048", FaultReply{200, std::string(2048, 'x')});
    server.route("/b/1500", FaultReply{200, std::string(1500, 'x')});
    server.route("/b/1023", FaultReply{200, std::string(1023, 'x')});
    StartGuest();
    ASSERT_TRUE(WaitForMenu());
    auto* cards = game::AllCardsManager::instance;
    // The total has been running since the catalogue's own pictures were loaded, so only the
    // difference belongs to this batch.
    float before = cards->totalSize;
    std::vector<engine::PictureRef> got;
    bool done = false;
    // The totals go to the debug log, which is quiet unless switched on.
    engine::set_debug_log_enabled(true);
    cards->LoadAllImage(
        {server.base() + "/b/2048", server.base() + "/b/1500", server.base() + "/b/1023"},
        [&](std::vector<engine::PictureRef> p) {
            got = std::move(p);
            done = true;
        });
    ASSERT_TRUE(pump_until(*eng, [&] { return done; }));
    EXPECT_EQ(cards->totalSize - before, 3);
    ASSERT_EQ(got.size(), 3u);
    // The bodies are no pictures, yet each address still gets an entry in the result, here a
    // placeholder.
    for (const auto& p : got)
        EXPECT_TRUE(engine::is_placeholder(p));
    // The total is a float; the cast keeps decimals out of the expected line.
    EXPECT_TRUE(
        Logged("Total Size --- " + std::to_string(static_cast<int>(cards->totalSize)) + " kb"));
    engine::set_debug_log_enabled(false);

    done = false;
    // An empty batch still calls back, but in a later frame and not from inside the call, so a
    // caller may finish its own set-up first.
    cards->LoadAllImage({}, [&](std::vector<engine::PictureRef> p) {
        got = std::move(p);
        done = true;
    });
    EXPECT_FALSE(done);
    ASSERT_TRUE(pump_until(*eng, [&] { return done; }));
    // The three pictures of the first batch were still in the list, so finding it empty proves
    // that the callback delivered an empty result.
    EXPECT_TRUE(got.empty());
}

TEST_F(ClientFault, PresenceFollowsEachTransferByFiveSecondsAndSignsInAgainOn401) {
    server.route("/api/game/employee/detail/E7",
                 FaultReply{200, R"({"data":{"id":7,"emp_code":"E7","user_profile":)"
                                 R"({"screen_name":"Ada Byron"}}})"});
    int logins = 0;
    server.route("/v1/api/userlogin", [&](const ReceivedRequest&) {
        ++logins;
        // Numbers the tokens, t1 and then t2, so a renewed sign-in gets a different token from the
        // first.
        return FaultReply{200, R"({"success":true,"token":"t)" + std::to_string(logins) + "\"}"};
    });
    server.route("/v1/api/cardlist", FaultReply{200, CardList(server, {{1, "A"}})});
    int signals = 0;
    server.route("/v1/api/set-online-status", [&](const ReceivedRequest& r) {
        EXPECT_EQ(r.body, "user_id=7");
        ++signals;
        // The second signal is refused: the token has expired.
        if (signals == 2)
            return FaultReply{401, R"({"message":"Unauthenticated."})"};
        FaultReply reply{200, R"({"success":true})"};
        // Only the first signal is answered slowly, to show that the five seconds run from the end
        // of a transfer and not from its start.
        reply.delay_seconds = signals == 1 ? 0.5 : 0;
        return reply;
    });
    StartClient(server.base() + "/v1/api/", server.base() + "/api/", R"({"EmployeeId":"E7"})");
    ASSERT_TRUE(WaitForMenu());

    // Frames paced in real time, so game time and the transfers' real time agree.
    std::vector<double> sentAt;
    auto sent = [&] {
        std::size_t n = 0;
        for (const auto& r : web->journal())
            n += r.label == "SetOnline";
        return n;
    };
    auto start = std::chrono::steady_clock::now();
    // The signals need about 10.5 seconds after the first one; the limit of 15 ends the loop if
    // one never comes.
    while (sentAt.size() < 3 &&
           std::chrono::steady_clock::now() - start < std::chrono::seconds(15)) {
        eng->run_frame(1.0 / 60);
        // Notes the game time in the frame where a new signal appears in the journal. A refused
        // signal sent again at once would be counted as the third and break the spacing below.
        if (sent() > sentAt.size())
            sentAt.push_back(eng->time());
        // About a sixtieth of a second, the same step that run_frame is given.
        std::this_thread::sleep_for(std::chrono::microseconds(16667));
    }
    ASSERT_EQ(sentAt.size(), 3u);
    // 0.5 s of transfer plus 5 s; then the refused one is followed by a sign-in and 5 s.
    EXPECT_NEAR(sentAt[1] - sentAt[0], 5.5, 0.35);
    EXPECT_NEAR(sentAt[2] - sentAt[1], 5.0, 0.35);
    // The first sign-in and the one after the 401.
    EXPECT_EQ(logins, 2);
    EXPECT_EQ(web->journal().back().header_names, std::vector<std::string>{"Authorization"});
}

TEST_F(ClientFault, LookUpThatFailsLogsThePageNameAndOffersGuestMode) {
    server.route("/api/game/employee/detail/E%2F..%2Fadmin", FaultReply{500, R"({"error":true})"});
    // The identifier contains slashes and dots on purpose: put into the address as it stands, it
    // would lead to a different path.
    StartClient(server.base() + "/v1/api/", server.base() + "/api/",
                R"({"EmployeeId":"E/../admin"})");
    ASSERT_TRUE(pump_until(*eng, [&] {
        engine::Object* t = Find("Canvas/AppText");
        return t && t->get<engine::Text>()->text() == game::OpenOtherApp::kLookUpFailed;
    }));
    // The identifier went out as one encoded path segment (beside it, the sign-in, whose token
    // the failed look-up dropped).
    const auto got = server.received();
    // Backend paths begin with /v1/api/, so this prefix picks out the operator's requests alone,
    // and there must be just the look-up.
    ASSERT_EQ(std::count_if(got.begin(), got.end(),
                            [](const ReceivedRequest& r) { return r.path.starts_with("/api/"); }),
              1);
    EXPECT_TRUE(std::any_of(got.begin(), got.end(), [](const ReceivedRequest& r) {
        // Looks at the target as it was sent, where the slashes must still be encoded as %2F.
        return r.target == "/api/game/employee/detail/E%2F..%2Fadmin";
    }));
    EXPECT_FALSE(game::AuthSession::ins().HasToken());
    // The log line starts with the last segment of the address, still in its encoded form.
    EXPECT_TRUE(Logged("E%2F..%2Fadmin: HTTP Error: HTTP/1.1 500 Internal Server Error"));
    EXPECT_TRUE(Find("Canvas/GuestButton")->active_self());
    EXPECT_EQ(eng->scene_name(), "LaunchScene");
}

}  // namespace

namespace {

TEST_F(ClientFault, RefusedSignInIsShownOnTheLaunchScreenAndTriedAgainWhenTheServerSays) {
    server.route("/api/game/employee/detail/E7",
                 FaultReply{200, R"({"data":{"id":7,"emp_code":"E7","user_profile":)"
                                 R"({"screen_name":"Ada Byron"}}})"});
    const std::string refused =
        R"({"success":false,"message":"Too many sign-in attempts. Please try again in a minute."})";
    int logins = 0;
    server.route("/v1/api/userlogin", [&](const ReceivedRequest&) {
        // The first attempt is refused with a status and a waiting time; any later one succeeds,
        // so the count shows how often the client tried.
        if (++logins == 1) {
            FaultReply r{429, refused};
            r.headers = {"Retry-After: 2"};
            return r;
        }
        return FaultReply{200, R"({"success":true,"token":"t1"})"};
    });
    server.route("/v1/api/cardlist", FaultReply{200, CardList(server, {{1, "A"}})});
    StartClient(server.base() + "/v1/api/", server.base() + "/api/", R"({"EmployeeId":"E7"})");
    auto appText = [&] {
        engine::Object* t = Find("Canvas/AppText");
        return t ? t->get<engine::Text>()->text() : std::string();
    };
    ASSERT_TRUE(pump_until(*eng, [&] {
        // The text on the screen is the message from the refusal's body, word for word.
        return appText() == "Too many sign-in attempts. Please try again in a minute.";
    }));
    // Fatal, because the next line reads through the result, which is empty when nothing was
    // refused.
    ASSERT_TRUE(game::AuthSession::ins().LastRefusal());
    EXPECT_EQ(game::AuthSession::ins().LastRefusal()->retryAfterSeconds, 2);
    // The screen stays, saying so, until the server's time has passed; then one more sign-in.
    const double refusedAt = eng->time();
    EXPECT_EQ(eng->scene_name(), "LaunchScene");
    EXPECT_EQ(logins, 1);
    ASSERT_TRUE(WaitForMenu());
    // The clock is read a little after the refusal arrived, so slightly less than the full two
    // seconds is accepted.
    EXPECT_GE(eng->time() - refusedAt, 1.9);
    // Exactly one more attempt: the client neither tried during the wait nor repeated the sign-in
    // that worked.
    EXPECT_EQ(logins, 2);
    EXPECT_TRUE(game::AuthSession::ins().HasToken());
    // A successful sign-in clears the stored refusal.
    EXPECT_FALSE(game::AuthSession::ins().LastRefusal());
}

}  // namespace

namespace {

TEST_F(ClientFault, PicturesDownloadSideBySideOncePerAddressAndLandOnTheirCards) {
    // Six cards of two brands: two logo addresses and six car addresses, each served slowly
    // enough that downloads one after another could never overlap.
    std::string list = R"({"success":true,"data":{"cards":[)";
    for (int id = 1; id <= 6; ++id) {
        // The logo number is id % 2 + 1, so cards 1, 3 and 5 use logo2 and cards 2, 4 and 6 use
        // logo1.
        list += (id > 1 ? "," : "") + std::string(R"({"id":)") + std::to_string(id) +
                R"(,"name":"C)" + std::to_string(id) + R"(","image":")" + server.base() +
                "/media/car" + std::to_string(id) + R"(.png","logo":")" + server.base() +
                "/media/logo" + std::to_string(id % 2 + 1) + R"(.png"})";
    }
    list += R"(],"global_game_setting":{"game_timer":"5.00","round_timer":"0.30"}}})";
    server.route("/v1/api/cardlist", FaultReply{200, list});
    // The two brands' logos differ in their pixels: pictures of the same bytes are one picture.
    server.route("/media/logo2.png", FaultReply{200, make_png(8, 8, 40, 40, 200), "image/png"});
    // Route handlers can run at the same time on the server's threads, so the counters are atomic.
    // The first holds the downloads under way, the second the highest number seen.
    std::atomic<int> now{0}, most{0};
    for (int id = 1; id <= 6; ++id) {
        const int w = 10 + id;
        // The width is captured by value, since the loop variable is gone by the time a request
        // arrives.
        server.route("/media/car" + std::to_string(id) + ".png", [&, w](const ReceivedRequest&) {
            most = std::max(most.load(), ++now);
            // Keeps the download open long enough for another one to begin, so overlap shows in
            // the counter.
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
            --now;
            return FaultReply{200, make_png(w, 10), "image/png"};
        });
    }
    StartGuest();
    ASSERT_TRUE(WaitForMenu());
    for (const char* path :
         {"/media/logo1.png", "/media/logo2.png", "/media/car1.png", "/media/car6.png"})
        EXPECT_EQ(Requested(path), 1) << path;
    // One card list, two logos and six car pictures: nine requests and no repeats.
    EXPECT_EQ(static_cast<int>(server.received().size()), 1 + 2 + 6);
    // Two at once is enough to prove overlap; how many the client runs side by side is left open.
    EXPECT_GE(most.load(), 2) << "the car pictures never downloaded side by side";
    // Each card has its own car (told apart by width) and its brand's one shared logo picture.
    auto* cards = game::AllCardsManager::instance;
    ASSERT_EQ(cards->allCards.size(), 6u);
    for (const auto& card : cards->allCards) {
        ASSERT_TRUE(card->CARD_SPRITE.picture);
        // The width tells which address a picture came from: card 4 must have one 14 wide.
        EXPECT_EQ(card->CARD_SPRITE.picture->width, 10 + card->CARD_ID);
        // Cards 1 and 2 stand for the two brands, so each card is compared with the one of the
        // same parity.
        EXPECT_EQ(card->CARD_LOGO.picture,
                  game::AllCardsManager::instance->GetCardById(card->CARD_ID % 2 ? 1 : 2)
                      ->CARD_LOGO.picture);
    }
    // Without this, the comparison above would also pass if all cards had been given the same
    // logo.
    EXPECT_NE(cards->GetCardById(1)->CARD_LOGO.picture, cards->GetCardById(2)->CARD_LOGO.picture);
}

}  // namespace

namespace {

TEST_F(ClientFault, TheCardListGoesOutWithTheSignInAndTheMenuTakesThatReply) {
    server.route("/api/game/employee/detail/E7",
                 FaultReply{200, R"({"data":{"id":7,"emp_code":"E7","user_profile":)"
                                 R"({"screen_name":"Ada Byron"}}})"});
    server.route("/v1/api/userlogin", FaultReply{200, R"({"success":true,"token":"t1"})"});
    server.route("/v1/api/cardlist", FaultReply{200, CardList(server, {{1, "A"}, {2, "B"}})});
    StartClient(server.base() + "/v1/api/", server.base() + "/api/", R"({"EmployeeId":"E7"})");
    auto kinds = [&] { return SentKinds(); };
    // Waits only for the scene change, so that the list of requests can be copied before the menu
    // has finished loading.
    ASSERT_TRUE(pump_until(*eng, [&] { return eng->scene_name() == "MenuScene"; }));
    // Sent before the menu scene was built, with the fresh token, and taken by its load.
    const auto sentBeforeMenu = kinds();
    ASSERT_GE(sentBeforeMenu.size(), 3u);
    // The look-up and the sign-in come first, at 0 and 1; the card list follows because it needs
    // the token from the sign-in.
    EXPECT_EQ(sentBeforeMenu[2], "GetAllCard");
    EXPECT_EQ(web->journal()[2].header_names, std::vector<std::string>{"Authorization"});
    ASSERT_TRUE(WaitForMenu());
    // Counted after the menu is ready: had its load ignored the early reply, there would be a
    // second request.
    EXPECT_EQ(Requested("/v1/api/cardlist"), 1);
    EXPECT_EQ(game::AllCardsManager::instance->allCards.size(), 2u);
}

}  // namespace
