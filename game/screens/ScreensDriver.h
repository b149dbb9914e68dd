// The driver's commands for the menu's list screens.
#pragma once

namespace game {

// {"cmd":"brand","name":N}: presses the logo of brand N in the brand grid.
void RegisterScreensDriverCommands();

}  // namespace game
