// DialogGate: one dialog at a time. Of the dialogs it watches that are open, only the first in
// its list is seen and pressed; the others stay open behind it, invisible and letting presses
// through, and show in their turn when the ones before them close.
#pragma once

#include <vector>

#include "engine/object.h"

namespace game {

class DialogGate : public engine::Behaviour {
  public:
    // The dialogs' root objects, the one to show first when several are open at the head.
    std::vector<engine::ObjectRef> dialogs;
    // The game's message box goes before them all (it is found when the gate runs, as it may
    // be made after the gate).
    bool messageBoxFirst = true;

    void on_late_update() override { Refresh(); }
    // Hides every open dialog but the first (also called every frame, after the updates).
    void Refresh();
    // The dialog on show now, or none.
    engine::Object* Shown() const;

  private:
    std::vector<engine::Object*> Order() const;
};

}  // namespace game
