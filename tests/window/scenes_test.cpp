// The game in a real window under Xvfb, driven through the automation driver: the launch screen
// after a failed sign-in, the menu with its dialogs and tabs, a solo match with its "Time's up",
// and the three results, with a screenshot of each in build/screenshots/, each checked not to
// be blank.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "engine/driver.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/platform.h"
#include "engine/sdl/window.h"
#include "engine/sdl/window_commands.h"
#include "engine/store.h"
#include "game/backend/AllCardsManager.h"
#include "game/backend/GuestManager.h"
#include "game/backend/JsonValue.h"
#include "game/backend/LaunchData.h"
#include "game/match/AutoPlay.h"
#include "game/match/CardDataElement.h"
#include "game/match/GamePlayManager.h"
#include "game/match/MatchRandom.h"
#include "game/match/Player.h"
#include "game/match/TimerManager.h"
#include "game/match/WinLoseDisplay.h"
#include "game/model/GameSettings.h"
#include "game/online/PlayerInviteManager.h"
#include "game/scenes/LaunchScene.h"
#include "game/scenes/MenuScene.h"
#include "game/shell/UIManager.h"
#include "tests/window/png_check.h"

namespace {

using nlohmann::json;

class Scenes : public ::testing::Test {
  protected:
    void SetUp() override {
        std::filesystem::create_directories(DUELVANE_SCREENSHOTS);
        engine::set_store(engine::Store::in_memory());
        game::SeedMatchRandom(7);
        game::GameSettings::ins = &settings;
        game::RegisterMenuScene();
        win = std::make_unique<engine::sdl::Window>(
            eng, engine::sdl::WindowOptions{"scenes", 540, 960, false});
        ASSERT_TRUE(win->ok());
        engine::sdl::register_window_commands(*win);
        eng.load_scene("MenuScene");
        std::string error;
        ASSERT_TRUE(game::AllCardsManager::instance->LoadFromFile(
            std::string(DUELVANE_SOURCE_DIR) + "/assets/catalogue/cards.json", settings, &error))
            << error;
        driver = std::make_unique<engine::Driver>(eng);
    }
    void TearDown() override {
        driver.reset();
        win.reset();
        game::GameSettings::ins = nullptr;
    }
    json ask(const json& cmd) { return json::parse(driver->handle_line(cmd.dump())); }
    void advance(double s) { ASSERT_EQ(ask({{"cmd", "advance"}, {"seconds", s}})["ok"], true); }
    void press(const std::string& path) {
        json a = ask({{"cmd", "press"}, {"path", path}});
        ASSERT_EQ(a["ok"], true) << path << ": " << a.dump();
    }
    // A screen that is one flat colour by design (a fade) passes flat = true.
    void screenshot(const std::string& name, bool flat = false) {
        std::string file = std::string(DUELVANE_SCREENSHOTS) + "/" + name;
        json a = ask({{"cmd", "screenshot"}, {"file", file}});
        ASSERT_EQ(a["ok"], true) << a.dump();
        windowtest::Png png(file);
        ASSERT_TRUE(png.ok()) << file;
        if (!flat) {
            EXPECT_GT(png.distinct_colors(), 20u) << file << " looks blank";
        }
    }
    game::GameSettings settings;
    engine::Engine eng;
    std::unique_ptr<engine::sdl::Window> win;
    std::unique_ptr<engine::Driver> driver;
};

TEST_F(Scenes, MenuSoloMatchAndResult) {
    advance(1.5);
    screenshot("splash.png");
    // The video has ended and the overlay fades: from its first frame it darkens the video's
    // navy, never flashing white.
    ASSERT_EQ(ask({{"cmd", "until"}, {"path", "SplashCanvas/FadeOut"}, {"active", true}})["ok"],
              true);
    screenshot("splash-fade.png", true);
    {
        windowtest::Png fade(std::string(DUELVANE_SCREENSHOTS) + "/splash-fade.png");
        int bright = 0;
        for (int y = 0; y < fade.height(); y += 40)
            for (int x = 0; x < fade.width(); x += 40) {
                SDL_Color c = fade.at(x, y);
                bright += c.r + c.g + c.b > 3 * 200 ? 1 : 0;
            }
        EXPECT_EQ(bright, 0) << "the fade shows white";
    }
    advance(2.5);
    screenshot("disclaimer.png");
    press("Canvas/Disclaimer/Panel/OkButton");
    advance(0.2);
    screenshot("menu.png");

    press("Canvas/MainContainer/HomeTab/SoloPlayButton");
    advance(0.3);
    screenshot("game-type.png");
    press("Canvas/GameType/Panel/MiniButton");
    advance(3);
    screenshot("match.png");

    // The user's side plays by itself; the frames of the rest of the match need no drawing.
    game::EnableAutoplay(eng);
    eng.set_renderer(nullptr);
    for (int i = 0; i < 600 && game::GamePlayManager::ins->gameState != game::GameState::GAME_OVER;
         ++i)
        advance(1);
    ASSERT_EQ(game::GamePlayManager::ins->gameState, game::GameState::GAME_OVER);
    advance(2);
    screenshot("result.png");
    EXPECT_TRUE(game::UIManager::ins->winLoseContainer->active_in_hierarchy());

    // Each result as it enters and once it has settled (the confetti keeps falling on a win).
    game::UIManager* ui = game::UIManager::ins;
    for (auto [result, name] : {std::pair{1, "win"}, std::pair{0, "loss"}, std::pair{2, "draw"}}) {
        ui->winLoseContainer->set_active(false);
        ui->winLoseDisplay->gameResult = result;
        ui->winLoseContainer->set_active(true);
        advance(0.15);
        screenshot(std::string("result-") + name + "-entering.png");
        advance(1.5);
        screenshot(std::string("result-") + name + ".png");
    }

    // An online win: the score stands on a line of its own under the headline, and the
    // colleague has their initials where the computer has its robot.
    game::GamePlayManager* gm = game::GamePlayManager::ins;
    gm->game = game::GAME::DEALERSHIP;
    gm->score = 25;
    gm->opponentPlayer->playerNameValue = "Priya Nair";
    ui->winLoseContainer->set_active(false);
    ui->winLoseDisplay->gameResult = 1;
    ui->winLoseContainer->set_active(true);
    advance(1.5);
    screenshot("result-online-win.png");
    EXPECT_EQ(ui->winLoseDisplay->winText->text(), "YOU WIN! \nYour Score : 25");
    EXPECT_EQ(eng.find("Canvas/WinLose/WinPanel/WinText")->get<engine::Text>()->text(), "YOU WIN!");
    engine::Object* score = eng.find("Canvas/WinLose/WinPanel/WinScore");
    ASSERT_TRUE(score && score->active_in_hierarchy());
    EXPECT_EQ(score->get<engine::Text>()->text(), "Your Score : 25");
    engine::Object* initials = eng.find("Canvas/WinLose/FinalCards/OpponentAvatar/Initials");
    ASSERT_TRUE(initials && initials->active_in_hierarchy());
    EXPECT_EQ(initials->get<engine::Text>()->text(), "PN");
    gm->game = game::GAME::SOLO_PLAY;
}

TEST_F(Scenes, TheMatchTableAndTimesUp) {
    // Frames between the screenshots need no drawing; each screenshot draws the canvas afresh.
    eng.set_renderer(nullptr);
    advance(5);
    press("Canvas/Disclaimer/Panel/OkButton");
    press("Canvas/MainContainer/HomeTab/SoloPlayButton");
    press("Canvas/GameType/Panel/ClassicButton");
    advance(3);
    screenshot("match-table.png");
    // The X asks before it leaves; "Stay" goes back to the match.
    press("Canvas/GamePlay/LeaveButton");
    advance(0.3);
    screenshot("match-leave-ask.png");
    press("MessageBox/MsgBox/Box/CancelButton");
    EXPECT_TRUE(eng.find("Canvas/GamePlay")->active_self());
    // The opponent's values are dots until a round reveals them.
    game::Player* opponent = game::GamePlayManager::ins->opponentPlayer.get();
    ASSERT_NE(opponent, nullptr);
    engine::Object* top = &opponent->GetTopCard()->object();
    EXPECT_TRUE(top->find("Content/Stats/Power/Dots")->active_self());
    EXPECT_EQ(top->find("Content/Stats/Power/Value")->get<engine::Text>()->color.a, 0);
    // The look follows the stack the side built, not the container's name.
    const std::string stackName = opponent->cardParent->name();
    opponent->cardParent->set_name("Renamed");
    advance(0.05);
    EXPECT_EQ(top->find("Content/Stats/Power/Value")->get<engine::Text>()->color.a, 0);
    opponent->cardParent->set_name(stackName);
    // A round that runs out of time says so, and why the cards move, clear of the game time.
    game::TimerManager::OnTimeFinished.invoke();
    advance(0.3);
    EXPECT_TRUE(eng.find("Canvas/GamePlay/TimeUp")->active_self());
    screenshot("match-times-up.png");

    // The next pick, the user's or the computer's: the pop-up names the opponent's value and
    // the picked row of the opponent's card shows it.
    game::UIManager* ui = game::UIManager::ins;
    for (int i = 0; i < 600 && !ui->roundPopUP->active_self(); ++i) {
        if (game::GamePlayManager::ins->isMyTurn)
            ask({{"cmd", "pick"}, {"index", 4}});
        advance(0.05);
    }
    ASSERT_TRUE(ui->roundPopUP->active_self());
    advance(0.3);
    EXPECT_FALSE(eng.find("Canvas/GamePlay/TimeUp")->active_self()) << "gives way to the pop-up";
    screenshot("match-round.png");
    engine::Object* shown = &opponent->GetTopCard()->object();
    int revealed = 0;
    for (const char* row : {"Price", "Range", "Charge time", "Battery", "Power", "Boot"}) {
        engine::Object* dots = shown->find(std::string("Content/Stats/") + row + "/Dots");
        revealed += dots && !dots->active_self() ? 1 : 0;
    }
    EXPECT_EQ(revealed, 1) << "only the picked row is revealed";

    // Online the colleague's plate has their initials, as on the invite list, not the robot.
    game::GamePlayManager* gm = game::GamePlayManager::ins;
    gm->game = game::GAME::DEALERSHIP;
    opponent->playerNameValue = "Harbourside Motors\n <b>PRIYA N";
    advance(0.1);
    screenshot("match-online-plate.png");
    EXPECT_FALSE(eng.find("Canvas/GamePlay/OpponentPlayer/OpponentPlate/Avatar/Robot")
                     ->active_in_hierarchy());
    engine::Object* initials =
        eng.find("Canvas/GamePlay/OpponentPlayer/OpponentPlate/Avatar/Initials");
    ASSERT_TRUE(initials->active_in_hierarchy());
    EXPECT_EQ(initials->get<engine::Text>()->text(), "PN");
    gm->game = game::GAME::SOLO_PLAY;
    advance(0.1);
    EXPECT_TRUE(eng.find("Canvas/GamePlay/OpponentPlayer/OpponentPlate/Avatar/Robot")
                    ->active_in_hierarchy());
}

TEST_F(Scenes, TheLaunchScreenAfterAFailedSignIn) {
    // Frames between the screenshots need no drawing; each screenshot draws the canvas afresh.
    eng.set_renderer(nullptr);
    game::LaunchData::SetDesktop(std::string("not a hand-off"), std::nullopt);
    game::RegisterLaunchScene();
    eng.load_scene("LaunchScene");
    advance(5);
    screenshot("launch-failed.png");
    engine::Object* button = eng.find("Canvas/GuestButton");
    ASSERT_TRUE(button && button->active_in_hierarchy());
    const engine::Rect r = button->canvas_rect();
    EXPECT_TRUE(r.x >= 0 && r.y >= 0 && r.x + r.w <= 1080 && r.y + r.h <= 1920);
    press("Canvas/GuestButton");
    advance(1);
    EXPECT_EQ(eng.scene_name(), "MenuScene");
    game::LaunchData::SetDesktop(std::nullopt, std::nullopt);
}

TEST_F(Scenes, AGuestsFirstRunShowsOneDialogAtATime) {
    // Frames between the screenshots need no drawing; each screenshot draws the canvas afresh.
    eng.set_renderer(nullptr);
    engine::store().set_int("GUEST", 1);
    advance(5);
    game::GuestManager::ins->CheckGuestLogin();
    advance(0.2);
    screenshot("guest-prompt.png");
    press("Canvas/GuestLogin/Panel/GuestLoginButton");
    advance(0.8);
    screenshot("guest-disclaimer.png");
    press("Canvas/Disclaimer/Panel/OkButton");
    advance(0.3);
    screenshot("guest-menu.png");
    press("Canvas/MainContainer/TabBar/ProfileTab");
    advance(0.3);
    screenshot("guest-profile.png");

    // The waiting screen of an online duel, as the inviting side sees it.
    game::UIManager::ins->ShowHideWaiting(true);
    advance(0.5);
    screenshot("waiting.png");
    game::UIManager::ins->ShowHideWaiting(false);
}

TEST_F(Scenes, TabsAndScreensOfTheMenu) {
    advance(5);
    press("Canvas/Disclaimer/Panel/OkButton");
    // The match choice says whom the match is against.
    press("Canvas/MainContainer/HomeTab/DealershipButton");
    advance(0.3);
    screenshot("game-type-online.png");
    EXPECT_EQ(eng.find("Canvas/GameType/Panel/Caption")->get<engine::Text>()->text(),
              "O N L I N E   D U E L");
    EXPECT_NE(eng.find("Canvas/GameType/Panel/Text")
                  ->get<engine::Text>()
                  ->text()
                  .find("colleague at your dealership"),
              std::string::npos);
    press("Canvas/GameType/Panel/CloseButton");
    for (const char* tab : {"Leaderboard", "League", "Cards", "Profile"}) {
        press(std::string("Canvas/MainContainer/TabBar/") + tab + "Tab");
        advance(0.2);
        screenshot(std::string("tab-") + tab + ".png");
    }
    press("Canvas/Profile/SettingsButton");
    advance(0.5);
    screenshot("settings.png");
    press("Canvas/Settings/SoundToggleRow/SoundToggle");
    advance(0.2);
    screenshot("settings-off.png");
    press("Canvas/Settings/SoundToggleRow/SoundToggle");
    // The row's caption flips its switch too.
    auto* vibration =
        eng.find("Canvas/Settings/VibrationToggleRow/VibrationToggle")->get<engine::Toggle>();
    const bool was = vibration->is_on();
    press("Canvas/Settings/VibrationToggleRow");
    EXPECT_NE(vibration->is_on(), was);
    press("Canvas/Settings/VibrationToggleRow");
    EXPECT_EQ(vibration->is_on(), was);
    press("Canvas/Settings/CloseButton");
    press("Canvas/MainContainer/TabBar/HomeTab");
    press("Canvas/MainContainer/HomeTab/BottomPanelButton");
    advance(0.5);
    screenshot("bottom-panel.png");
    // A desktop without a browser: a page's button says so, with the page's address.
    {
        engine::Platform* device = &engine::platform();
        engine::Platform noBrowser;
        engine::set_platform(&noBrowser);
        press("Canvas/BottomPanelMain/BottomPanel/TipsButton");
        advance(0.4);
        screenshot("page-no-browser.png");
        EXPECT_TRUE(eng.find("MessageBox/MsgBox")->active_self());
        press("MessageBox/MsgBox/Box/OkButton");
        engine::set_platform(device);
    }
    press("Canvas/BottomPanelMain/BottomPanel/CloseBottomPanelButton");
    advance(0.5);

    // The invite list of a brand with nobody online says so in the brand's words.
    {
        game::PlayerInviteManager* invite = game::PlayerInviteManager::ins;
        ASSERT_NE(invite, nullptr);
        invite->SetGame(game::GAME::BRAND);
        invite->SetBrandName("Voltara");
        game::UIManager::ins->ShowHideInvitePlayer(true);
        invite->OnOnlinePlayersLoaded(*game::JsonValue::Parse(R"({"success":true,"data":[]})"));
        advance(0.3);
        screenshot("invite-nobody.png");
        EXPECT_EQ(invite->noPlayerText->text(),
                  "No dealer of Voltara is online right now. Try again later.");
        game::UIManager::ins->ShowHideInvitePlayer(false);
    }

    // The bell before any invitation: the list says there are none.
    press("Canvas/MainContainer/HomeTab/NotificationButton");
    advance(0.3);
    screenshot("invitations-empty.png");
    EXPECT_TRUE(eng.find("Canvas/Invitations/Empty")->active_in_hierarchy());
    press("Canvas/Invitations/Back");
}

}  // namespace
