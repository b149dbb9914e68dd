// The game in a real window under Xvfb, driven through the automation driver: menu -> solo match
// -> result, with a screenshot of each in build/screenshots/, each checked not to be blank.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "engine/driver.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/sdl/window.h"
#include "engine/sdl/window_commands.h"
#include "engine/store.h"
#include "game/backend/AllCardsManager.h"
#include "game/match/AutoPlay.h"
#include "game/match/GamePlayManager.h"
#include "game/match/MatchRandom.h"
#include "game/model/GameSettings.h"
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
    void screenshot(const std::string& name) {
        std::string file = std::string(DUELVANE_SCREENSHOTS) + "/" + name;
        json a = ask({{"cmd", "screenshot"}, {"file", file}});
        ASSERT_EQ(a["ok"], true) << a.dump();
        windowtest::Png png(file);
        ASSERT_TRUE(png.ok()) << file;
        EXPECT_GT(png.distinct_colors(), 20u) << file << " looks blank";
    }
    game::GameSettings settings;
    engine::Engine eng;
    std::unique_ptr<engine::sdl::Window> win;
    std::unique_ptr<engine::Driver> driver;
};

TEST_F(Scenes, MenuSoloMatchAndResult) {
    advance(1.5);
    screenshot("splash.png");
    advance(4);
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
}

TEST_F(Scenes, TabsAndScreensOfTheMenu) {
    advance(5);
    press("Canvas/Disclaimer/Panel/OkButton");
    for (const char* tab : {"Leaderboard", "League", "Cards", "Profile"}) {
        press(std::string("Canvas/MainContainer/TabBar/") + tab + "Tab");
        advance(0.2);
        screenshot(std::string("tab-") + tab + ".png");
    }
    press("Canvas/Profile/SettingsButton");
    advance(0.5);
    screenshot("settings.png");
    press("Canvas/Settings/CloseButton");
    press("Canvas/MainContainer/TabBar/HomeTab");
    press("Canvas/MainContainer/HomeTab/BottomPanelButton");
    advance(0.5);
    screenshot("bottom-panel.png");
}

}  // namespace
