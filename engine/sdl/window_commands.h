// The automation driver's commands that need the window: screenshot.
#pragma once

namespace engine::sdl {

class Window;

// Registers {"cmd":"screenshot","file":F}: draws the current tree and saves it as a PNG. The
// window must outlive the driver.
void register_window_commands(Window& window);

}  // namespace engine::sdl
