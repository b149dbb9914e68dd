// The launch screen after a hand-off that cannot sign in, driven as a user would: the message and
// the guest button stand on the canvas, and the button opens the menu in guest mode.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/driver.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/store.h"
#include "engine/ui.h"
#include "game/backend/LaunchData.h"
#include "game/model/GameSettings.h"
#include "game/model/ServerStatics.h"
#include "game/scenes/LaunchScene.h"

namespace {

using nlohmann::json;

bool OnCanvas(const engine::Rect& r) {
    return r.w > 0 && r.h > 0 && r.x >= 0 && r.y >= 0 && r.x + r.w <= 1080 && r.y + r.h <= 1920;
}

TEST(Launch, AHandOffThatCannotSignInShowsTheGuestButtonOnTheCanvasAndItOpensTheMenu) {
    engine::set_store(engine::Store::in_memory());
    engine::set_log_to_stderr(false);
    game::GameSettings settings;
    game::GameSettings::ins = &settings;
    // A hand-off that is no JSON stops at once, with no request.
    game::LaunchData::SetDesktop(std::string("not a hand-off"), std::nullopt);
    {
        engine::Engine eng;
        game::RegisterLaunchScene();
        ASSERT_TRUE(eng.load_scene("LaunchScene"));
        engine::Driver driver(eng);
        auto ask = [&](const json& cmd) { return json::parse(driver.handle_line(cmd.dump())); };
        ASSERT_EQ(ask({{"cmd", "advance"}, {"seconds", 0.5}})["ok"], true);

        engine::Object* button = eng.find("Canvas/GuestButton");
        engine::Object* message = eng.find("Canvas/AppText");
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(button->active_in_hierarchy());
        EXPECT_TRUE(OnCanvas(button->canvas_rect()));
        EXPECT_TRUE(OnCanvas(message->canvas_rect()));
        // The panel is centred and the button spans it but for its margins.
        const engine::Rect panel = eng.find("Canvas/Panel")->canvas_rect();
        EXPECT_NEAR(panel.x + panel.w / 2, 540, 1);
        EXPECT_NEAR(panel.y + panel.h / 2, 960, 1);
        EXPECT_NEAR(button->canvas_rect().w, panel.w - 96, 1);
        EXPECT_NE(message->get<engine::Text>()->text(), "Signing in\u2026");

        json pressed = ask({{"cmd", "press"}, {"path", "Canvas/GuestButton"}});
        ASSERT_EQ(pressed["ok"], true) << pressed.dump();
        for (int i = 0; i < 120 && eng.scene_name() != "MenuScene"; ++i)
            eng.run_frame(1.0 / 60);
        EXPECT_EQ(eng.scene_name(), "MenuScene");
        EXPECT_EQ(engine::store().get_int(game::ServerStatics::GUEST), 1);
    }
    game::LaunchData::SetDesktop(std::nullopt, std::nullopt);
    game::GameSettings::ins = nullptr;
    engine::set_log_to_stderr(true);
}

}  // namespace
