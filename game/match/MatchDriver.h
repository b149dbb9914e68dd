// The automation driver's commands of a match.
#pragma once

namespace game {

// Adds the driver's match commands: state, pick, SetGame and SetGameType.
void RegisterMatchDriverCommands();

}  // namespace game
