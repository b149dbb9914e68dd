// The headless client against the real duelvane-server and operator-standin on loopback ports:
// sign-in from the hand-off to the menu, guest mode, the launch screen's problems, the catalogue
// with its pictures, the match reports and the sign-in again after the server's key changed.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "client_fixture.h"
#include "engine/picture_decode.h"
#include "engine/store.h"
#include "engine/ui.h"
#include "game/backend/APIManager.h"
#include "game/backend/AllCardsManager.h"
#include "game/backend/AuthSession.h"
#include "game/backend/GuestManager.h"
#include "game/backend/OpenOtherApp.h"
#include "game/backend/UserProfileManager.h"
#include "game/match/CardDataElement.h"
#include "game/match/GamePlayManager.h"
#include "game/model/MatchSeams.h"
#include "game/model/ServerStatics.h"
#include "game/shell/UIManager.h"
#include "server_process.h"
#include "test_certificates.h"
#include "test_pictures.h"

using namespace backendtest;

namespace {

const char* kSecretA = "client-tests-secret-a-0123456789abcdef";
// Used for the restart in the renewal test; it has to differ from the first secret, or the old
// token would still be accepted.
const char* kSecretB = "client-tests-secret-b-0123456789abcdef";

struct Services {
    testkit::TempDir dir;
    std::unique_ptr<testkit::ServerProcess> standin;
    std::unique_ptr<testkit::ServerProcess> server;

    void StartServer(const char* secret) {
        server.reset();
        server = std::make_unique<testkit::ServerProcess>(
            DUELVANE_SERVER_BIN,
            std::vector<std::string>{"--port", "0", "--data", (dir.path() / "data").string(),
                                     "--assets", DUELVANE_ASSETS_DIR, "--allow-bare-employee-code",
                                     "--operator-api", standin->baseUrl() + "/api/", "--threads",
                                     "2"},
            dir.path(), std::vector<std::string>{std::string("DUELVANE_TOKEN_SECRET=") + secret});
    }
};

// Set by SetUpTestSuite and null again after TearDownTestSuite; test bodies run between the two
// and can use it unchecked.
Services* services = nullptr;

class ClientE2E : public ClientTest {
  protected:
    // googletest calls this once before the suite's first test, so the processes start once and
    // not for each test.
    static void SetUpTestSuite() {
        services = new Services;
        services->standin = std::make_unique<testkit::ServerProcess>(
            DUELVANE_STANDIN_BIN,
            std::vector<std::string>{"--port", "0", "--directory",
                                     DUELVANE_ASSETS_DIR "/operator/directory.json", "--logos",
                                     DUELVANE_ASSETS_DIR "/logos"},
            services->dir.path());
        services->StartServer(kSecretA);
    }
    static void TearDownTestSuite() {
        delete services;
        services = nullptr;
    }

    // Empty launch data means that the client starts without a hand-off. The launch URL is the
    // second way in and is absent unless a test passes one.
    void Start(std::optional<std::string> launchData,
               std::optional<std::string> launchUrl = std::nullopt) {
        StartClient(services->server->baseUrl() + "/v1/api/",
                    services->standin->baseUrl() + "/api/", std::move(launchData),
                    std::move(launchUrl));
    }

    // Gives empty text when the scene has no such object, so a polling condition can call it in
    // any frame, even while scenes change.
    std::string AppText() {
        engine::Object* o = Find("Canvas/AppText");
        return o ? o->get<engine::Text>()->text() : "";
    }
};

TEST_F(ClientE2E, HandOffSignsInAndOpensTheMenuWithTheCatalogueAndItsPictures) {
    Start(R"({"EmployeeId":"E1001"})");
    ASSERT_TRUE(WaitForMenu()) << services->server->stderrText();

    // The record is stored with every key of the employee record; the guest mark is 0.
    std::string stored = engine::store().get_text(game::ServerStatics::USER_DATA);
    // The record is kept as JSON text, so this looks for the exact key and value without parsing
    // it.
    EXPECT_NE(stored.find(R"("emp_code":"E1001")"), std::string::npos) << stored;
    EXPECT_EQ(stored.find("brands"), std::string::npos) << "keys the record lacks are not stored";
    EXPECT_EQ(engine::store().get_int(game::ServerStatics::GUEST), 0);
    // The token must not be kept in the store under its header's name; the session object holds it
    // instead.
    EXPECT_FALSE(engine::store().has_key("Authorization"));
    EXPECT_TRUE(game::AuthSession::ins().HasToken());

    ASSERT_NE(game::UserProfileManager::ins, nullptr);
    // E1001 is the employee code from the hand-off, while 101 is the record's id, which the client
    // uses as its user id.
    EXPECT_EQ(game::UserProfileManager::ins->GetUserId(), "101");
    EXPECT_EQ(Find("Canvas/Profile/ProfileCard/UserName")->get<engine::Text>()->text(),
              "Mara Lindqvist");
    // The home header names the employee, not the guest placeholder.
    EXPECT_EQ(Find("Canvas/MainContainer/HomeTab/UserName")->get<engine::Text>()->text(),
              "Mara Lindqvist");
    EXPECT_EQ(Find("Canvas/MainContainer/HomeTab/Organisation")->get<engine::Text>()->text(),
              "Harbourside Motors");

    // At least 30 seeded cards, each with a real logo and car picture, and one face each.
    auto& cards = game::AllCardsManager::instance->allCards;
    // Fatal, because the checks further down read the first card.
    ASSERT_GE(cards.size(), 30u);
    for (const auto& c : cards) {
        ASSERT_TRUE(c->CARD_LOGO.picture) << c->CARD_NAME;
        ASSERT_TRUE(c->CARD_SPRITE.picture) << c->CARD_NAME;
        // A picture that failed to load is replaced by a placeholder, which is not null, so the
        // null check above would not notice it.
        EXPECT_FALSE(engine::is_placeholder(c->CARD_SPRITE.picture)) << c->CARD_NAME;
        EXPECT_GT(c->CARD_SPRITE.picture->width, 0);
    }
    engine::Object* content = game::UIManager::ins->allCardsParent.get();
    // One more frame lets the card list build its faces and set its height before they are read.
    eng->run_frame(1.0 / 60);
    EXPECT_EQ(content->children().size(), cards.size());
    EXPECT_EQ(content->children()[0]->name(), cards[0]->CARD_NAME);
    // Each face shows its own card with both of its pictures.
    for (std::size_t i = 0; i < cards.size(); ++i) {
        // Faces are matched to cards by index, so this also proves that the children stand in
        // catalogue order.
        auto* face = content->children()[i]->get<game::CardDataElement>();
        ASSERT_TRUE(face && face->carImage && face->logo && face->carName);
        EXPECT_EQ(face->carName->text(), cards[i]->CARD_NAME);
        // Compares the references, not the pixels: the face must show the very picture that the
        // card holds.
        EXPECT_EQ(face->carImage->picture, cards[i]->CARD_SPRITE.picture) << cards[i]->CARD_NAME;
        EXPECT_EQ(face->logo->picture, cards[i]->CARD_LOGO.picture) << cards[i]->CARD_NAME;
    }
    const int n = static_cast<int>(cards.size());
    // Two cards share a row of height 533, and an odd count is rounded up. 30 cards give 15 rows
    // and 7995; 31 give 16 rows and 8528.
    EXPECT_FLOAT_EQ(content->rect().size_delta.y, static_cast<float>((n + n % 2) / 2 * 533));
    // The reply's game settings replaced the scene's.
    EXPECT_NE(settings.gameTimer, game::GameSettings().gameTimer);

    // What went where: the look-up and the pictures without the token, the backend with it.
    pump_until(*eng, [&] { return game::APIManager::ins->PresenceRunning(); });
    // Presence being switched on does not yet mean that a signal went out, so this waits for the
    // first one to reach the journal.
    pump_until(*eng, [&] {
        auto k = SentKinds();
        return std::find(k.begin(), k.end(), "SetOnline") != k.end();
    });
    bool sawPicture = false;
    for (const auto& r : web->journal()) {
        // Any header name at all counts as the token here, so the requests below that must go
        // without it may carry no other listed header either.
        const bool token = !r.header_names.empty();
        if (r.label == "GetEmployeeDetail" || r.label == "LoadImage" || r.label == "Login") {
            EXPECT_FALSE(token) << r.label;
        }
        if (r.label == "GetAllCard" || r.label == "SetOnline") {
            EXPECT_TRUE(token) << r.label;
        }
        // Remembers that at least one picture request was seen; otherwise the check that pictures
        // carry no token could pass without testing anything.
        sawPicture = sawPicture || r.label == "LoadImage";
    }
    EXPECT_TRUE(sawPicture);
    EXPECT_EQ(SentKinds()[0], "GetEmployeeDetail");
    EXPECT_EQ(web->journal()[0].url,
              services->standin->baseUrl() + "/api/game/employee/detail/E1001");
    EXPECT_EQ(SentKinds()[1], "Login");
}

// A name and an organisation whose first letters lie outside ASCII: the initials of the home
// avatar and the profile card, and the plate's name, take whole letters.
TEST_F(ClientE2E, NamesOutsideAsciiAreCutAtWholeLetters) {
    Start(R"({"EmployeeId":"E1021"})");
    ASSERT_TRUE(WaitForMenu()) << services->server->stderrText();
    Find("Canvas/Profile")->set_active(true);  // the profile card fills in while it shows
    eng->run_frame(1.0 / 60);
    auto text = [&](const char* path) {
        engine::Object* o = Find(path);
        return o ? o->get<engine::Text>()->text() : std::string("(missing)");
    };
    EXPECT_EQ(text("Canvas/MainContainer/HomeTab/UserName"), "\u00c5sa \u00d6berg");
    EXPECT_EQ(text("Canvas/MainContainer/HomeTab/Organisation"), "M\u00fcller Autohaus");
    EXPECT_EQ(text("Canvas/MainContainer/HomeTab/Avatar/Text"), "\u00c5\u00d6");
    EXPECT_EQ(text("Canvas/Profile/ProfileCard/Avatar/Initials"), "\u00c5\u00d6");
    EXPECT_EQ(game::UserProfileManager::ins->GetUserName(),
              "M\u00fcller Autohaus\n <b>\u00c5sa \u00d6");
}

TEST_F(ClientE2E, NoHandOffEntersGuestModeWithoutAnyRequestAndThePromptDisablesMultiplayer) {
    Start(std::nullopt);
    // Stops at the scene change instead of using WaitForMenu, because the journal must be looked
    // at before the menu's own requests fill it.
    pump_until(*eng, [&] { return eng->scene_name() == "MenuScene"; });
    EXPECT_TRUE(web->journal().empty());
    EXPECT_EQ(engine::store().get_text(game::ServerStatics::USER_DATA), "");
    EXPECT_EQ(engine::store().get_int(game::ServerStatics::GUEST), 1);
    ASSERT_TRUE(WaitForMenu());

    engine::Object* prompt = game::UIManager::ins->guestLoginCanvas.get();
    // The prompt has to be open before its button is pressed, and the press must then close it.
    ASSERT_TRUE(prompt->active_self());
    EXPECT_EQ(Find("Canvas/GuestLogin/Panel/MsgText")->get<engine::Text>()->text(),
              game::GuestManager::kPrompt);
    ASSERT_TRUE(Find("Canvas/GuestLogin/Panel/GuestLoginButton")->get<engine::Button>()->press());
    EXPECT_TRUE(game::GuestManager::ins->guestLogin);
    EXPECT_FALSE(prompt->active_self());
    // Only the dealership game is closed to guests; solo play stays open.
    EXPECT_FALSE(
        Find("Canvas/MainContainer/HomeTab/DealershipButton")->get<engine::Button>()->interactable);
    EXPECT_TRUE(
        Find("Canvas/MainContainer/HomeTab/SoloPlayButton")->get<engine::Button>()->interactable);
    // Two placeholders are in use: the profile says "Player", while the home header says "Guest".
    EXPECT_EQ(game::UserProfileManager::ins->GetUserName(), "Player");
    EXPECT_EQ(game::UserProfileManager::ins->GetUserId(), "");
    EXPECT_EQ(Find("Canvas/MainContainer/HomeTab/UserName")->get<engine::Text>()->text(), "Guest");

    // A guest's reports send nothing, and a guest never sends presence.
    auto before = web->journal().size();
    game::MatchSeams::MatchStart();
    game::MatchSeams::MatchWin();
    // Gives a wrongly sent report time to show up in the journal before the sizes are compared.
    pump_for(*eng, 0.3);
    EXPECT_EQ(web->journal().size(), before);
    EXPECT_FALSE(game::APIManager::ins->PresenceRunning());
}

TEST_F(ClientE2E, LaunchProblemsShowAMessageAndTheGuestButtonAndStoreNothing) {
    // Each case fills either the hand-off data or the launch URL and leaves the other empty.
    struct Case {
        const char* name;
        std::optional<std::string> data;
        std::optional<std::string> url;
        std::string message;
    };
    const Case cases[] = {
        {"hand-off that is no JSON", std::string("{EmployeeId: 42"), std::nullopt,
         game::OpenOtherApp::kBadHandOff},
        {"launch URL without identifier", std::nullopt, std::string("duelvane://open"),
         game::OpenOtherApp::kNoIdentifier},
        {"unknown employee", std::string(R"({"EmployeeId":"NOBODY-9"})"), std::nullopt,
         game::OpenOtherApp::kUserNotFound},
    };
    for (const Case& c : cases) {
        Start(c.data, c.url);
        // The message may need a reply from the operator first, as for the unknown employee, so it
        // is awaited and not read at once.
        ASSERT_TRUE(pump_until(
            *eng, [&] { return AppText() == c.message; }, 10))
            << c.name;
        EXPECT_EQ(eng->scene_name(), "LaunchScene") << c.name;
        EXPECT_TRUE(Find("Canvas/GuestButton")->active_self()) << c.name;
        // Checked before the guest button is pressed, so it shows what the failed launch alone
        // left in the store.
        EXPECT_FALSE(engine::store().has_key(game::ServerStatics::USER_DATA)) << c.name;
        // The guest button is the way on.
        ASSERT_TRUE(Find("Canvas/GuestButton")->get<engine::Button>()->press()) << c.name;
        ASSERT_TRUE(pump_until(*eng, [&] { return eng->scene_name() == "MenuScene"; })) << c.name;
        EXPECT_EQ(engine::store().get_int(game::ServerStatics::GUEST), 1) << c.name;
        // Ends this case's client so that the next pass starts a new one. googletest calls
        // TearDown again after the body, so it must bear a second call.
        TearDown();
    }
}

TEST_F(ClientE2E, LaunchUrlCarriesTheIdentifierAfterTheEqualsSign) {
    // Everything after the equals sign is the identifier: this URL yields E1002, whose record has
    // the id 102.
    Start(std::nullopt, std::string("duelvane://open?employee=E1002"));
    ASSERT_TRUE(WaitForMenu());
    EXPECT_EQ(game::UserProfileManager::ins->GetUserId(), "102");
    EXPECT_EQ(web->journal()[0].url,
              services->standin->baseUrl() + "/api/game/employee/detail/E1002");
}

TEST_F(ClientE2E, SoloWinReportsReachTheLeaderboard) {
    Start(R"({"EmployeeId":"E1003"})");
    ASSERT_TRUE(WaitForMenu());
    ASSERT_NE(game::GamePlayManager::ins, nullptr);
    game::GamePlayManager::ins->game = game::GAME::SOLO_PLAY;
    game::MatchSeams::MatchStart();
    game::MatchSeams::MatchWin();
    ASSERT_TRUE(pump_until(*eng, [&] { return game::APIManager::ins->RequestsInFlight() == 0; }));

    std::vector<std::pair<std::string, std::string>> win;
    for (const auto& r : web->journal())
        if (r.label == "MatchWin")
            win = r.fields;
    ASSERT_EQ(win.size(), 6u);
    EXPECT_EQ(win[0], (std::pair<std::string, std::string>{"leader_board_type", "1"}));
    EXPECT_EQ(win[1], (std::pair<std::string, std::string>{"user_id", "103"}));
    EXPECT_EQ(win[2].first, "score");
    EXPECT_EQ(win[3], (std::pair<std::string, std::string>{"score", "0"}));
    // A solo win names its match and the rounds' picks, which the server replays.
    EXPECT_EQ(win[4].first, "match_id");
    EXPECT_EQ(win[5].first, "picks");

    std::optional<game::JsonValue> board;
    game::APIManager::ins->ApiRequest(
        game::ApiRequestType::GetLeaderboard, [&](const game::JsonValue& r) { board = r; },
        engine::WebForm().add_field("leader_board_type", "1"), true);
    ASSERT_TRUE(pump_until(*eng, [&] { return board.has_value(); }));
    std::string text = board->ToString();
    EXPECT_TRUE((*board)["success"].AsBool()) << text;
    EXPECT_NE(text.find("103"), std::string::npos) << text;
}

TEST_F(ClientE2E, ExpiredTokenIsRenewedOnceAndTheRequestRepeated) {
    Start(R"({"EmployeeId":"E1004"})");
    ASSERT_TRUE(WaitForMenu());
    // The server restarts with another signing key: the token the client holds is now refused.
    services->StartServer(kSecretB);
    // The restarted server may listen on another port, so the running client is pointed at the new
    // address. Its token is left as it was.
    game::ServerStatics::Configure(services->server->baseUrl() + "/v1/api/",
                                   services->standin->baseUrl() + "/api/", "");
    auto before = web->journal().size();
    std::optional<game::JsonValue> league;
    game::APIManager::ins->ApiRequest(
        game::ApiRequestType::GetLeagueData, [&](const game::JsonValue& r) { league = r; },
        engine::WebForm().add_field("user_id", game::UserProfileManager::ins->GetUserId()), true);
    // Were the refusal itself handed to the callback, the wait would end with a reply that is no
    // success, and the next check would fail.
    ASSERT_TRUE(pump_until(*eng, [&] { return league.has_value(); }));
    EXPECT_TRUE((*league)["success"].AsBool()) << league->ToString();
    std::vector<std::string> kinds;
    // Presence signals run on their own timer and may fall between these requests, so they are
    // left out of the comparison.
    for (std::size_t i = before; i < web->journal().size(); ++i)
        if (web->journal()[i].label != "SetOnline")
            kinds.push_back(web->journal()[i].label);
    // The refused request, one sign-in, then the same request again. A second renewal or a further
    // repeat would make the list longer.
    EXPECT_EQ(kinds, (std::vector<std::string>{"GetLeagueData", "Login", "GetLeagueData"}));
    EXPECT_FALSE(game::UIManager::ins->loadingCanvas->active_self());
    // Later tests in the suite share this server, so it goes back to the first secret.
    services->StartServer(kSecretA);
}

}  // namespace

namespace {

// Both services on https with a certificate authority made for the test: the client verifies
// them against its CA file setting, and without it refuses to talk.
TEST(ClientTls, SignInOverVerifiedHttpsAndRefusalWithoutTheCa) {
    testkit::TempDir dir;
    testkit::makeCertificates(dir.path());
    if (::testing::Test::HasFatalFailure())
        return;
    const std::string cert = (dir.path() / "server.pem").string();
    const std::string key = (dir.path() / "server.key").string();
    const std::string ca = (dir.path() / "ca.pem").string();
    testkit::ServerProcess standin(
        DUELVANE_STANDIN_BIN,
        {"--port", "0", "--directory", DUELVANE_ASSETS_DIR "/operator/directory.json", "--logos",
         DUELVANE_ASSETS_DIR "/logos", "--tls-cert", cert, "--tls-key", key},
        dir.path());
    testkit::ServerProcess server(
        DUELVANE_SERVER_BIN,
        {"--port", "0", "--data", (dir.path() / "data").string(), "--assets", DUELVANE_ASSETS_DIR,
         "--tls-cert", cert, "--tls-key", key, "--allow-bare-employee-code", "--operator-api",
         standin.baseUrl() + "/api/", "--operator-ca", ca},
        dir.path(), {std::string("DUELVANE_TOKEN_SECRET=") + kSecretA});
    ASSERT_TRUE(server.baseUrl().starts_with("https://"));

    for (bool withCa : {true, false}) {
        struct Client : ClientTest {
            void TestBody() override {}
        } client;
        client.StartClient(server.baseUrl() + "/v1/api/", standin.baseUrl() + "/api/",
                           R"({"EmployeeId":"E1001"})");
        engine::WebSettings s;
        s.ca_file = withCa ? ca : "";
        client.web->set_settings(s);
        if (withCa) {
            EXPECT_TRUE(client.WaitForMenu()) << server.stderrText();
            EXPECT_TRUE(game::AuthSession::ins().HasToken());
        } else {
            EXPECT_TRUE(pump_until(*client.eng, [&] {
                engine::Object* t = client.Find("Canvas/AppText");
                return t && t->get<engine::Text>()->text() == game::OpenOtherApp::kLookUpFailed;
            }));
            EXPECT_FALSE(engine::store().has_key(game::ServerStatics::USER_DATA));
        }
        client.TearDown();
    }
}

}  // namespace
