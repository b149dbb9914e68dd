// Finishing touches on the match screens' look: the round timer's ring, the result's star, rays
// and confetti, the attribute icons on the card rows.
#pragma once

namespace game {

class UIManager;

// Runs after the match screens are built; leaves their structure and names as they are.
void DressMatchScreens(UIManager& ui);

}  // namespace game
