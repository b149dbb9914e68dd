// Top-to-bottom layout of a list's rows in sibling order.
#include "game/screens/ListStack.h"

namespace game {

void ListStack::Layout() {
    engine::Object& self = object();
    float y = paddingTop;
    bool first = true;
    for (engine::Object* row : self.children()) {
        if (!row->active_self() || row->is_destroyed())
            continue;
        if (auto* inner = row->get<ListStack>())
            inner->Layout();
        if (!first)
            y += spacing;
        first = false;
        // Rows hang from the top edge; their left, right and height stay as the template made
        // them.
        engine::RectTransform& r = row->rect();
        const float height = row->size().y;
        r.anchor_min.y = 1;
        r.anchor_max.y = 1;
        r.pivot.y = 1;
        r.anchored_position.y = -y;
        y += height;
    }
    y += paddingBottom;
    if (fitHeight) {
        engine::RectTransform& r = self.rect();
        const engine::Vec2 size = self.size();
        if (r.anchor_min.y == r.anchor_max.y)
            self.set_size({size.x, y});
    }
}

}  // namespace game
