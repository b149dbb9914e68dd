// The splash video through the page's video element, which the canvas renderer draws.
#pragma once

#include <memory>
#include <string>

#include "engine/video.h"

namespace engine::web {

// The video follows the game's clock for its end: it has ended once the game time passes its
// duration (or the element ended or failed), so a fast-forwarded run does not wait on the
// element's own real-time playback.
class WebVideo final : public VideoSource {
  public:
    explicit WebVideo(const std::string& asset);
    ~WebVideo() override;
    bool seek_forward(double seconds) override;
    int width() const override { return width_; }
    int height() const override { return height_; }
    // No pixels come into the module: the renderer draws the element itself.
    const std::uint8_t* rgba() const override { return nullptr; }
    std::uint64_t frame_serial() const override;
    int handle() const { return id_; }

    // Seconds of game time the element may take to show its first frame before the video is
    // given up (a browser that refuses to play it).
    static constexpr double kStartLimit = 4;

  private:
    int id_ = -1;
    int width_ = 0, height_ = 0;
};

std::unique_ptr<VideoSource> open_web_video(const std::string& asset);

}  // namespace engine::web
