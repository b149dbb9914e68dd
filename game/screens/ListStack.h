// ListStack: lays its active children out top to bottom in sibling order and fits its own height
// to them, so that a list's rows follow their order and its scroller knows the content's height.
#pragma once

#include "engine/object.h"

namespace game {

class ListStack : public engine::Behaviour {
  public:
    float paddingTop = 0;
    float paddingBottom = 0;
    float spacing = 0;
    // Whether the object's own height follows its rows; off for a list that keeps the height
    // its parent gives it.
    bool fitHeight = true;

    // Places the rows now (nested stacks first, so a block's height is known before the list
    // that holds it places it). Runs by itself after every frame's updates.
    void Layout();
    void on_late_update() override { Layout(); }
};

}  // namespace game
