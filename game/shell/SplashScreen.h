// The splash overlay: plays the splash video over the first screen, then fades and vanishes.
#pragma once

#include "engine/math.h"
#include "engine/object.h"
#include "engine/routine.h"
#include "engine/ui.h"
#include "engine/video.h"

namespace game {

class SplashScreen : public engine::Behaviour {
  public:
    engine::Ref<engine::VideoPlayer> vp;
    engine::ObjectRef splashCanvas;
    engine::Ref<engine::Image> fadeOutTexture;
    engine::Ref<engine::Image> BG;
    float fadeSpeed = 1.8f;
    float alpha = 1;
    int fadeDir = -1;
    float t = 0;
    engine::Color newCol = engine::Color::rgba8(38, 38, 38, 194);
    bool fadeNow = false;

    void on_create() override;
    void on_update() override;

  private:
    engine::Routine Closing();
};

}  // namespace game
