// The result screen of a match: the win, loss and draw panels, the final cards of both sides and
// the play-again and home buttons.
#pragma once

#include "engine/object.h"

namespace game {

class UIManager;

// Built under parent and registered with the UIManager's fields (winLoseContainer,
// winLoseDisplay).
engine::Object* BuildWinLoseContainer(engine::Object* parent, UIManager& ui);

}  // namespace game
