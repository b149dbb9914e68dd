// The launch scene "LaunchScene": the status line of the hand-off and sign-in, and the guest
// button offered when sign-in cannot go on.
#pragma once

namespace game {

// Registers "LaunchScene" with the engine (once; later calls do nothing).
void RegisterLaunchScene();

}  // namespace game
