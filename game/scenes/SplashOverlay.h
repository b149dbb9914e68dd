// The splash overlay of the launch: the splash video over the first screen, on a root of its own
// that lives across the scene load into the menu.
#pragma once

#include "engine/engine.h"

namespace game {

// Builds the overlay once per run (a later call does nothing).
void BuildSplashOverlay(engine::Engine& e);
// Keeps the overlays that live across scenes (the splash, the message box) above a freshly built
// scene: later roots draw on top and take presses first.
void RaiseOverlays(engine::Engine& e);

}  // namespace game
