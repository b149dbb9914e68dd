// The splash overlay: a navy background, the video filling the canvas, and the fade image.
#include "game/scenes/SplashOverlay.h"

#include "engine/decor.h"
#include "engine/ui.h"
#include "engine/video.h"
#include "game/scenes/MatchTable.h"
#include "game/shell/SplashScreen.h"

namespace game {

void BuildSplashOverlay(engine::Engine& e) {
    if (!e.find_all<SplashScreen>().empty())
        return;
    engine::Object* canvas = e.create("SplashCanvas");
    Stretch(canvas);
    canvas->keep_across_scenes();
    engine::Object* bg = e.create("BG", canvas);
    Stretch(bg);
    auto* bgImage = bg->add<engine::Image>();
    bgImage->color = look::Navy();
    engine::Object* video = e.create("Video", canvas);
    Stretch(video);
    auto* player = video->add<engine::VideoPlayer>();
    engine::Object* fade = e.create("FadeOut", canvas);
    Stretch(fade);
    auto* fadeImage = fade->add<engine::Image>();
    // The fade's tint runs from white to a dark grey; on the navy of the video's own backdrop
    // that is a darkening, where a plain white image flashed the whole screen white after the
    // dark video and faded through grey.
    fade->add_with<engine::Gradient>([](engine::Gradient& g) { g.top = g.bottom = look::Navy(); });
    fade->set_active(false);
    canvas->add_with<SplashScreen>([&](SplashScreen& s) {
        s.vp = player;
        s.splashCanvas = canvas;
        s.fadeOutTexture = fadeImage;
        s.BG = bgImage;
    });
}

// The order of the names matters: SplashCanvas is moved last and so ends above MessageBox. A name
// that isn't found is skipped.
void RaiseOverlays(engine::Engine& e) {
    for (const char* name : {"MessageBox", "SplashCanvas"})
        if (engine::Object* o = e.find(name))
            o->set_as_last_sibling();
}

}  // namespace game
