// Showing the first open dialog and holding back the others.
#include "game/shell/DialogGate.h"

#include "engine/ui.h"

namespace game {

engine::Object* DialogGate::Shown() const {
    for (const engine::ObjectRef& d : dialogs)
        if (engine::Object* o = d.get(); o && o->active_in_hierarchy())
            return o;
    return nullptr;
}

void DialogGate::Refresh() {
    engine::Object* shown = Shown();
    for (const engine::ObjectRef& d : dialogs) {
        engine::Object* o = d.get();
        if (!o)
            continue;
        const bool held = o != shown && o->active_in_hierarchy();
        auto* group = o->get<engine::OpacityGroup>();
        if (!group) {
            if (!held)
                continue;
            group = o->add<engine::OpacityGroup>();
        }
        group->alpha = held ? 0.0f : 1.0f;
        group->blocks_raycasts = !held;
    }
}

}  // namespace game
