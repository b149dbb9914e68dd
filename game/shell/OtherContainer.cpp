// The slide-in screens, the information page and the alert panel.
#include "game/shell/OtherContainer.h"

#include "engine/engine.h"
#include "engine/tween.h"
#include "engine/ui.h"
#include "game/model/ServerStatics.h"
#include "game/shell/WebPage.h"

namespace game {

// Slides secondary screens and an alert panel into view and opens the information page in the
// browser. A screen is activated before it moves to the origin, and on closing it is deactivated
// only after the slide has ended, so both movements can be seen.
void OtherContainer::DisplayScreen(engine::Object* screen) {
    if (!screen)
        return;
    screen->set_active(true);
    engine::tween::anchored_position(screen, {0, 0}, 0.3f);
}

void OtherContainer::CloseScreen(engine::Object* screen) {
    if (!screen)
        return;
    engine::ObjectRef ref = screen;
    // The callback runs after the slide, when the screen may be gone, so it goes through a
    // reference and checks it.
    engine::tween::anchored_position(screen, {800, 0}, 0.15f).on_complete([ref] {
        if (engine::Object* s = ref.get())
            s->set_active(false);
    });
}

void OtherContainer::OpenURL() {
    std::string site = ServerStatics::WEB_SITE_URL;
    if (site.empty() || site.back() != '/')
        site += '/';
    OpenWebPage(site + "page/detail/Duelvane-game-info");
}

void AlertBox::ShowAlertBox(const std::string& text) {
    if (engine::Text* t = alertText.get())
        t->set_text(text);
    object().set_active(true);
    if (engine::Object* panel = alertBox.get()) {
        float h = static_cast<float>(engine().screen().height);
        panel->set_anchored_position({0, -h});
        engine::tween::anchored_position(panel, {0, 0}, 0.2f);
    }
}

}  // namespace game
