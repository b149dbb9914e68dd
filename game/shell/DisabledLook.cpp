// The disabled look of a button and the reason it shows.
#include "game/shell/DisabledLook.h"

#include "game/shell/Icons.h"

namespace game {

// Keeps a button's look in step with its interactable flag by checking it every frame. on_create
// stores the subtitle's text and the chevron's picture before its first Refresh, which overwrites
// both if the button starts disabled.
void DisabledLook::on_create() {
    if (!button)
        button = object().get<engine::Button>();
    if (engine::Text* t = subtitle.get())
        normalText_ = t->text();
    if (engine::Image* c = chevron.get())
        normalChevron_ = c->picture;
    Refresh();
}

void DisabledLook::on_update() {
    Refresh();
}

void DisabledLook::Refresh() {
    engine::Button* b = button.get();
    if (!b)
        return;
    const int enabled = b->interactable ? 1 : 0;
    // The starting -1 matches neither state, so the first pass with a button applies the look;
    // later passes act only on a change.
    if (enabled == shown_)
        return;
    shown_ = enabled;
    auto* group = object().get<engine::OpacityGroup>();
    if (!group)
        group = object().add<engine::OpacityGroup>();
    group->alpha = enabled ? 1.0f : disabledAlpha;
    if (engine::Text* t = subtitle.get())
        t->set_text(enabled ? normalText_ : reason);
    if (engine::Image* c = chevron.get())
        c->picture = enabled ? normalChevron_ : IconPicture("lock");
}

}  // namespace game
