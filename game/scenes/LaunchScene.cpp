// The launch scene: Canvas/Title, Canvas/AppText (OpenOtherApp's status line) and
// Canvas/GuestButton, with OpenOtherApp on Canvas/Launch.
#include "game/scenes/LaunchScene.h"

#include "engine/engine.h"
#include "engine/ui.h"
#include "game/backend/OpenOtherApp.h"
#include "game/scenes/MatchTable.h"
#include "game/scenes/MenuScene.h"
#include "game/scenes/SplashOverlay.h"

namespace game {

namespace {

engine::Text* Line(engine::Object* parent, const char* name, const char* text, float top,
                   float size, bool bold) {
    engine::Object* o = engine::Engine::current().create(name, parent);
    PlaceTopLeft(o, 72, top, 936, size * 4);
    auto* t = o->add<engine::Text>();
    t->set_text(text);
    t->font_size = size;
    t->bold = bold;
    t->wrap = true;
    return t;
}

void BuildLaunchScene(engine::Engine& e) {
    // The menu is where every path of the launch screen ends.
    RegisterMenuScene();
    engine::Object* canvas = e.create("Canvas");
    canvas->add<engine::Image>()->color = look::Navy();
    Line(canvas, "Title", "Duelvane", 640, 64, true)->color = look::Teal();
    engine::Text* status = Line(canvas, "AppText", "Signing in\u2026", 860, 34, false);

    engine::Object* guest = e.create("GuestButton", canvas);
    PlaceTopLeft(guest, 240, 1260, 600, 140);
    auto* face = guest->add<engine::Image>();
    face->color = look::Surface();
    face->corner_radius = 28;
    auto* button = guest->add<engine::Button>();
    engine::Object* caption = e.create("Label", guest);
    Stretch(caption);
    auto* t = caption->add<engine::Text>();
    t->set_text("Play as guest");
    t->font_size = 40;
    t->bold = true;
    guest->set_active(false);

    engine::Object* launch = e.create("Launch", canvas);
    auto* handOff = launch->add<OpenOtherApp>();
    handOff->appText = status;
    handOff->guestButton = guest;
    engine::Ref<OpenOtherApp> ref(handOff);
    button->on_click.add([ref] {
        if (OpenOtherApp* o = ref.get())
            o->EnterGuestMode();
    });
    BuildSplashOverlay(e);
}

}  // namespace

void RegisterLaunchScene() {
    if (!engine::scene_registered("LaunchScene"))
        engine::register_scene("LaunchScene", BuildLaunchScene);
}

}  // namespace game
