// DisabledLook: a button that cannot be pressed looks it (faded, its chevron a lock) and says why
// in its subtitle; when it can be pressed again it looks as before.
#pragma once

#include <string>

#include "engine/object.h"
#include "engine/ui.h"

namespace game {

class DisabledLook : public engine::Behaviour {
  public:
    // The button watched (on this object when empty) and the parts that change with it.
    engine::Ref<engine::Button> button;
    engine::Ref<engine::Text> subtitle;
    engine::Ref<engine::Image> chevron;
    std::string reason;
    float disabledAlpha = 0.5f;

    void on_create() override;
    void on_update() override;
    // Shows the button's state now (also called every frame).
    void Refresh();

  private:
    std::string normalText_;
    engine::PictureRef normalChevron_;
    int shown_ = -1;  // -1 not yet shown, 0 disabled, 1 enabled
};

}  // namespace game
