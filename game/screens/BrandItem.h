// BrandItem: one row of the brand grid, with its two logo slots.
#pragma once

#include <vector>

#include "engine/object.h"
#include "game/screens/BrandLogo.h"

namespace game {

class BrandItem : public engine::Behaviour {
  public:
    // The row's logo buttons; slots 0 (left) and 1 (right) are used.
    std::vector<engine::Ref<BrandLogo>> brandLogo;
};

}  // namespace game
