// The launch scene: a centred panel (Canvas/Panel) on the navy canvas, and over it Canvas/Title,
// Canvas/AppText (OpenOtherApp's status line) and Canvas/GuestButton, with OpenOtherApp on
// Canvas/Launch.
#include "game/scenes/LaunchScene.h"

#include "engine/decor.h"
#include "engine/engine.h"
#include "engine/ui.h"
#include "game/backend/OpenOtherApp.h"
#include "game/scenes/MatchTable.h"
#include "game/scenes/MenuScene.h"
#include "game/scenes/SplashOverlay.h"
#include "game/shell/LookKit.h"
#include "game/shell/Palette.h"

namespace game {

namespace {

constexpr float kPanelLeft = 72;
constexpr float kPanelWidth = 936;
constexpr float kPanelHeight = 720;
constexpr float kPanelTop = (1920 - kPanelHeight) / 2;

void BuildLaunchScene(engine::Engine& e) {
    // The menu is where every path of the launch screen ends.
    RegisterMenuScene();
    engine::Object* canvas = e.create("Canvas");
    // The canvas fills the screen, so the panel's top-left placement is measured from the
    // screen's corner and the panel stays centred on every screen.
    Stretch(canvas);
    canvas->add<engine::Image>()->color = engine::Color::white();
    kit::Gradient(canvas, look::NavyLift(), look::NavyDeep());

    engine::Object* panel =
        kit::At(canvas, "Panel", kPanelLeft, kPanelTop, kPanelWidth, kPanelHeight);
    kit::Panel(panel, look::Surface(), 32);
    kit::SoftShadow(panel, 48, 18, 0.5f);
    panel->add_with<engine::Outline>([](engine::Outline& l) {
        l.color = engine::Color{1, 1, 1, 0.08f};
        l.width = 2;
    });
    // The brand mark over the title, as the home screen's hero draws it.
    engine::Object* mark = kit::At(panel, "Mark", kPanelWidth / 2 - 48, 56, 84, 96);
    kit::Panel(mark, look::Gold(), 16);
    engine::Object* front = kit::At(mark, "Front", 18, 6, 84, 96);
    kit::Panel(front, look::Teal(), 16);
    // The texts and the button are the canvas's own children (their paths are the launch screen's
    // interface), placed over the panel.
    kit::Label(canvas, "Title", "Duelvane", 64, true, engine::Color::white(),
               engine::TextAlign::Center, kPanelLeft + 48, kPanelTop + 176, kPanelWidth - 96, 88);
    engine::Text* status = kit::Label(canvas, "AppText", "Signing in\u2026", 34, false,
                                      look::TextSecondary(), engine::TextAlign::Top,
                                      kPanelLeft + 60, kPanelTop + 290, kPanelWidth - 120, 220);
    status->wrap = true;

    engine::Button* button =
        kit::Button(canvas, "GuestButton", "Play as guest", true, kPanelLeft + 48,
                    kPanelTop + kPanelHeight - 48 - 136, kPanelWidth - 96, 136);
    engine::Object* guest = &button->object();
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
