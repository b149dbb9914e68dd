// The menu scene "MenuScene" with the match table and the managers.
#pragma once

namespace game {

// Registers "MenuScene" with the engine (once; later calls do nothing). Call it before loading
// the scene: a registration from a static initialiser in a static library may never be linked.
void RegisterMenuScene();

}  // namespace game
