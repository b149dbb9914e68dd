// Video playback of a packaged file: the player behaviour and the decoder seam the platform fills.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/multicast.h"
#include "engine/ui.h"

namespace engine {

// A decoded video, read frame by frame. The window build supplies one on FFmpeg.
class VideoSource {
  public:
    virtual ~VideoSource() = default;
    // Decodes up to the frame shown at `seconds` from the start; false once the video has ended
    // (the last frame's time plus its duration has passed) or decoding failed.
    virtual bool seek_forward(double seconds) = 0;
    virtual int width() const = 0;
    virtual int height() const = 0;
    // The current frame, RGBA, width * height * 4 bytes; changes its serial with every new frame.
    virtual const std::uint8_t* rgba() const = 0;
    virtual std::uint64_t frame_serial() const = 0;
};

// Opens a file under assets/; nullptr when it cannot be opened (the player then ends at once).
using VideoOpener = std::function<std::unique_ptr<VideoSource>(const std::string& asset)>;
void set_video_opener(VideoOpener opener);
std::unique_ptr<VideoSource> open_video(const std::string& asset);
// Whether a decoder is installed (the window build has one; headless runs have none).
bool video_available();

// Shows a video in the object's rectangle, tinted by color. Plays on start unless told not to;
// raises loop_point_reached once when the video ends. A video that cannot be opened or decoded
// ends at once with a log line, so nothing waits on it for ever.
class VideoPlayer final : public Graphic {
  public:
    VideoPlayer() {
        raycast_target = false;
        frame_hooks_ = true;  // unlike other graphics, a video advances every frame
    }
    std::string url;  // a path under assets/
    bool play_on_awake = true;
    Multicast<> loop_point_reached;

    void play();
    bool is_playing() const { return playing_; }
    const VideoSource* source() const { return source_.get(); }
    double time() const { return time_; }

    void on_start() override;
    void on_update() override;

  private:
    void finish();
    std::unique_ptr<VideoSource> source_;
    double time_ = 0;
    bool playing_ = false;
    bool ended_ = false;
};

}  // namespace engine
