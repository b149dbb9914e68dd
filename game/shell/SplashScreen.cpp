// The splash: the video's end starts the closing routine, which fades for 1.8 seconds and hides
// the overlay. Nothing else is told.
#include "game/shell/SplashScreen.h"

#include <algorithm>

#include "engine/engine.h"

namespace game {

void SplashScreen::on_create() {
    fadeSpeed = 1.8f;
    alpha = 1;
    fadeDir = -1;
    if (engine::VideoPlayer* player = vp.get()) {
        player->url = "Splash.mp4";
        player->loop_point_reached.add([this] { start_routine(Closing()); });
    }
}

engine::Routine SplashScreen::Closing() {
    if (engine::Image* fade = fadeOutTexture.get())
        fade->object().set_active(true);
    fadeNow = true;
    if (engine::VideoPlayer* player = vp.get())
        player->object().set_active(false);
    co_await engine::WaitSeconds(1.8);
    if (engine::Object* canvas = splashCanvas.get())
        canvas->set_active(false);
}

void SplashScreen::on_update() {
    if (!fadeNow)
        return;
    t += static_cast<float>(engine().delta_time());
    if (engine::Image* fade = fadeOutTexture.get())
        fade->color = engine::lerp(engine::Color::white(), newCol, std::clamp(t, 0.0f, 1.0f));
}

}  // namespace game
