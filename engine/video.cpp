// The video player behaviour and the installed decoder.
#include "engine/video.h"

#include "engine/engine.h"
#include "engine/log.h"

namespace engine {
namespace {

VideoOpener& opener() {
    static VideoOpener o;
    return o;
}

}  // namespace

void set_video_opener(VideoOpener o) {
    opener() = std::move(o);
}

bool video_available() {
    return static_cast<bool>(opener());
}

std::unique_ptr<VideoSource> open_video(const std::string& asset) {
    if (!opener())
        return nullptr;
    return opener()(asset);
}

void VideoPlayer::on_start() {
    if (play_on_awake && !playing_ && !ended_)
        play();
}

void VideoPlayer::play() {
    source_ = open_video(url);
    time_ = 0;
    ended_ = false;
    playing_ = true;
    if (!source_) {
        log_error("Video " + url + " could not be opened; it ends at once");
        finish();
        return;
    }
    if (!source_->seek_forward(0)) {
        log_error("Video " + url + " could not be decoded; it ends at once");
        finish();
    }
}

void VideoPlayer::on_update() {
    if (!playing_)
        return;
    time_ += engine().delta_time();
    if (!source_->seek_forward(time_))
        finish();
}

// The decoder (its frames, buffers and threads) is freed as soon as the video has ended: nothing
// shows it again.
void VideoPlayer::finish() {
    playing_ = false;
    source_.reset();
    if (ended_)
        return;
    ended_ = true;
    loop_point_reached.invoke();
}

}  // namespace engine
