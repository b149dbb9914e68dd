// The leaderboard screen laid out for the portrait canvas: the main view with the four scopes,
// the listing view with its rows and the sort menu, and the row template.
#pragma once

#include "engine/object.h"

namespace game {

class LeaderBoardManager;

// The row template: a PlayerValue with its five texts.
engine::Template PlayerValueTemplate();

// Builds the screen under parent (it fills the parent, less bottomInset at the bottom, where a tab
// bar may stand) with its LeaderBoardManager, wired to every control. The main view shows first.
LeaderBoardManager* BuildLeaderBoardScreen(engine::Object* parent, float bottomInset = 0);

}  // namespace game
