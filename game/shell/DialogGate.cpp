// Showing the first open dialog and holding back the others.
#include "game/shell/DialogGate.h"

#include "engine/ui.h"
#include "game/shell/MessageBox.h"

namespace game {

// Lets one open dialog through and hides the rest by their OpacityGroup. Each Refresh lists the
// live dialogs in priority order, takes the first active one as shown and updates them all. No
// dialog is deactivated here, so a held one appears as soon as it becomes first.
std::vector<engine::Object*> DialogGate::Order() const {
    std::vector<engine::Object*> order;
    if (MessageBox* box = messageBoxFirst ? MessageBox::Ins() : nullptr)
        if (engine::Object* o = box->msgBox.get())
            order.push_back(o);
    for (const engine::ObjectRef& d : dialogs)
        if (engine::Object* o = d.get())
            order.push_back(o);
    return order;
}

engine::Object* DialogGate::Shown() const {
    for (engine::Object* o : Order())
        if (o->active_in_hierarchy())
            return o;
    return nullptr;
}

void DialogGate::Refresh() {
    engine::Object* shown = Shown();
    for (engine::Object* o : Order()) {
        // Closed dialogs are not held, so their opacity is restored before they open again.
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
