// The game in a window: an SDL2 window showing the 1080 x 1920 canvas letterboxed, the renderer of
// the object tree, pointer input from mouse and touch, the real-time frame loop and screenshots.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/engine.h"

namespace engine::sdl {

struct WindowOptions {
    std::string title = "Duelvane";
    int width = 0;  // 0: fits the display (at most the canvas size)
    int height = 0;
    bool vsync = true;
};

class TreeRenderer;
class SdlAudioDevice;
class SdlPlatform;

// Opens the window, installs itself as the engine's renderer and the SDL mixer, video decoder and
// device services as the engine's platform. Everything is removed again on destruction.
class Window {
  public:
    Window(Engine& engine, WindowOptions options = {});
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    bool ok() const { return ok_; }
    // Feeds pending window events to the engine's input; false once the window was closed.
    bool pump_events();
    // Runs frames that follow real time, paced at the engine's target frame rate, until the
    // window closes, the engine asks to quit, or keep_going() (checked once a frame) says no.
    void run(const std::function<bool()>& keep_going = {});
    // One frame of dt seconds (events first).
    bool step(double dt);
    // Draws the current tree at the canvas's 1080 x 1920 and writes it to a PNG file; false (and
    // a log line) on failure.
    bool save_screenshot(const std::string& path);
    // Draws and presents the current tree in the window without running a frame.
    void redraw();
    // Draws the current tree in the window and writes the window's own pixels (the canvas at the
    // window's resolution, letterboxed) to a PNG file. whole false: the frame is drawn as the
    // loop draws it (only where it changed, or not at all), so the file shows what the window
    // shows.
    bool save_window_screenshot(const std::string& path, bool whole = true);

    TreeRenderer& renderer() { return *tree_; }

  private:
    struct Sdl;
    Engine& engine_;
    std::unique_ptr<Sdl> sdl_;
    std::unique_ptr<TreeRenderer> tree_;
    std::unique_ptr<SdlAudioDevice> audio_;
    std::unique_ptr<SdlPlatform> platform_;
    bool ok_ = false;
    bool closed_ = false;
};

}  // namespace engine::sdl
