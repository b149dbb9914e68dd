// The game in a browser page: the canvas renderer, Web Audio, the video element and the device
// services installed for the engine, pointer input, the frame loop on the browser's animation
// frame, and the page's automation driver (window.duelvane.drive).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "engine/engine.h"

namespace engine::web {

class CanvasRenderer;
class WebAudioDevice;
class WebPlatform;

// The page's address, read once: what the game was opened with.
struct PageAddress {
    std::string href;                           // the whole address
    std::string origin;                         // "http://host:port"
    bool secure = false;                        // https: the realtime services are then wss://
    std::optional<std::string> query_id;        // ?id=... (the launch URL's form)
    std::optional<std::string> game_init_data;  // #gameInitData=... decoded (the extra's form)
};
PageAddress read_page_address();
// The pieces of an address as read_page_address gives them (testable on its own).
PageAddress parse_page_address(const std::string& href);

// Main-thread time of the frames that drew.
struct FrameTiming {
    std::uint64_t frames = 0;
    double total_ms = 0;
    double max_ms = 0;
};

class Page {
  public:
    explicit Page(Engine& engine);
    ~Page();
    Page(const Page&) = delete;
    Page& operator=(const Page&) = delete;

    // Hands the frame loop to the browser; returns at once (the page goes on running).
    void run();
    // One frame now, between the browser's animation frames (dv_wake).
    void frame();

    const FrameTiming& timing() const { return timing_; }
    void reset_timing() { timing_ = {}; }

  private:
    Engine& engine_;
    std::unique_ptr<CanvasRenderer> renderer_;
    std::unique_ptr<WebAudioDevice> audio_;
    std::unique_ptr<WebPlatform> platform_;
    double last_ms_ = 0;
    FrameTiming timing_;
};

}  // namespace engine::web
