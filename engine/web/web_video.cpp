// The splash video on the page's video element.
#include "engine/web/web_video.h"

#include "engine/web/bridge.h"

namespace engine::web {

WebVideo::WebVideo(const std::string& asset) : id_(dv_video_open(asset.c_str())) {}

WebVideo::~WebVideo() {
    dv_video_close(id_);
}

bool WebVideo::seek_forward(double seconds) {
    const int state = dv_video_state(id_, &width_, &height_);
    if (state < 0 || state == 0)
        return false;
    const double duration = dv_video_duration(id_);
    if (duration > 0)
        return seconds < duration;
    return seconds < kStartLimit;
}

std::uint64_t WebVideo::frame_serial() const {
    return static_cast<std::uint64_t>(dv_video_frame(id_));
}

std::unique_ptr<VideoSource> open_web_video(const std::string& asset) {
    return std::make_unique<WebVideo>(asset);
}

}  // namespace engine::web
