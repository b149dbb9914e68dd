// Demuxing through an SDL_RWops-backed AVIOContext, decoding, draining at end of file, RGBA
// conversion. The video ends at the last frame's time plus its duration.
#include "engine/sdl/ffmpeg_video.h"

#include <SDL.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <vector>

#include "engine/log.h"
#include "engine/sdl/assets.h"

namespace engine::sdl {
namespace {

// Decodes a video file forward into RGBA pictures. open sets up the demuxer on an SDL file,
// reached through the two callbacks, and a decoder for the best video stream. Each seek_forward
// call then pulls frames through decode_next and turns them into pixels with convert until the
// picture for the asked time is in rgba_. One decoded frame is held ahead in frame_, because only
// its timestamp shows that it is too early to display.
int read_packet(void* opaque, uint8_t* buf, int size) {
    auto* rw = static_cast<SDL_RWops*>(opaque);
    size_t n = SDL_RWread(rw, buf, 1, static_cast<size_t>(size));
    return n == 0 ? AVERROR_EOF : static_cast<int>(n);
}

// AVSEEK_SIZE asks for the length without moving. AVSEEK_FORCE is a flag mixed into whence, so it
// is masked off before the origin is mapped to SDL's.
int64_t seek(void* opaque, int64_t offset, int whence) {
    auto* rw = static_cast<SDL_RWops*>(opaque);
    if (whence == AVSEEK_SIZE)
        return SDL_RWsize(rw);
    int w = (whence & ~AVSEEK_FORCE) == SEEK_CUR   ? RW_SEEK_CUR
            : (whence & ~AVSEEK_FORCE) == SEEK_END ? RW_SEEK_END
                                                   : RW_SEEK_SET;
    return SDL_RWseek(rw, offset, w);
}

class FfmpegVideo : public VideoSource {
  public:
    // Runs after a failed open too, when some members are still null. The I/O context goes after
    // the demuxer that uses it, and the SDL file last. The buffer is taken from avio_ because
    // libavformat may have replaced the one open allocated.
    ~FfmpegVideo() override {
        sws_freeContext(sws_);
        av_frame_free(&frame_);
        av_packet_free(&packet_);
        avcodec_free_context(&codec_);
        avformat_close_input(&format_);
        if (avio_) {
            av_freep(&avio_->buffer);
            avio_context_free(&avio_);
        }
        if (rw_)
            SDL_RWclose(rw_);
    }

    bool open(const std::string& path) {
        rw_ = SDL_RWFromFile(path.c_str(), "rb");
        if (!rw_)
            return false;
        const int kBuf = 64 * 1024;
        auto* buf = static_cast<unsigned char*>(av_malloc(kBuf));
        avio_ = avio_alloc_context(buf, kBuf, 0, rw_, read_packet, nullptr, seek);
        format_ = avformat_alloc_context();
        if (!avio_ || !format_)
            return false;
        // Set before opening, so that libavformat reads through the callbacks; that is why no path
        // is passed below.
        format_->pb = avio_;
        if (avformat_open_input(&format_, nullptr, nullptr, nullptr) < 0) {
            format_ = nullptr;  // freed by the failed open
            return false;
        }
        if (avformat_find_stream_info(format_, nullptr) < 0)
            return false;
        const AVCodec* dec = nullptr;
        stream_ = av_find_best_stream(format_, AVMEDIA_TYPE_VIDEO, -1, -1, &dec, 0);
        if (stream_ < 0 || !dec)
            return false;
        AVStream* st = format_->streams[stream_];
        codec_ = avcodec_alloc_context3(dec);
        // One decoding thread beside the game's: a phone-sized video needs no more, and each
        // frame thread holds its own frames (tens of megabytes on a many-core machine).
        if (codec_)
            codec_->thread_count = 2;
        if (!codec_ || avcodec_parameters_to_context(codec_, st->codecpar) < 0 ||
            avcodec_open2(codec_, dec, nullptr) < 0)
            return false;
        time_base_ = av_q2d(st->time_base);
        // The average rate is preferred, then r_frame_rate, then 30 frames a second; a rate of
        // 25/1 gives 0.04 s.
        AVRational fr = st->avg_frame_rate.num ? st->avg_frame_rate : st->r_frame_rate;
        frame_duration_ = fr.num ? av_q2d(av_inv_q(fr)) : 1.0 / 30;
        // Subtracted from the timestamps, so that time starts at 0 even when the stream's own
        // doesn't.
        start_ = st->start_time != AV_NOPTS_VALUE ? st->start_time * time_base_ : 0;
        w_ = codec_->width;
        h_ = codec_->height;
        rgba_.assign(static_cast<std::size_t>(w_) * h_ * 4, 0);
        frame_ = av_frame_alloc();
        packet_ = av_packet_alloc();
        return frame_ && packet_ && w_ > 0 && h_ > 0;
    }

    // Converts each frame up to time t and keeps the first later one for the next call. At 30
    // frames a second from the start, t = 0.05 converts the frames at 0 and 0.033 and holds the
    // one at 0.067. Gives false after a decoding error, or once the last picture's duration has
    // passed.
    bool seek_forward(double t) override {
        for (;;) {
            if (!have_next_) {
                if (!decode_next())
                    break;
                have_next_ = true;
            }
            // While serial_ is 0 the first frame is converted however late its time, so there is a
            // picture from the start.
            if (next_time_ > t && serial_ > 0)
                break;
            convert();
            current_end_ = next_time_ + frame_duration_;
            have_next_ = false;
        }
        if (failed_)
            return false;
        return !(finished_ && !have_next_ && t >= current_end_);
    }

    int width() const override { return w_; }
    int height() const override { return h_; }
    const std::uint8_t* rgba() const override { return serial_ ? rgba_.data() : nullptr; }
    std::uint64_t frame_serial() const override { return serial_; }

  private:
    // The next decoded frame into frame_; false at the end of the stream (after draining).
    bool decode_next() {
        if (finished_)
            return false;
        for (;;) {
            int r = avcodec_receive_frame(codec_, frame_);
            if (r == 0) {
                int64_t pts = frame_->best_effort_timestamp;
                // A frame without a timestamp begins where the one before it ended.
                next_time_ = pts == AV_NOPTS_VALUE ? current_end_ : pts * time_base_ - start_;
                return true;
            }
            if (r == AVERROR_EOF) {
                finished_ = true;
                return false;
            }
            if (r != AVERROR(EAGAIN)) {
                failed_ = finished_ = true;
                return false;
            }
            if (draining_) {
                finished_ = true;
                return false;
            }
            // Feed the decoder; at the end of the file a null packet drains the frames it holds.
            for (;;) {
                int rr = av_read_frame(format_, packet_);
                if (rr < 0) {
                    avcodec_send_packet(codec_, nullptr);
                    draining_ = true;
                    break;
                }
                bool ours = packet_->stream_index == stream_;
                if (ours)
                    avcodec_send_packet(codec_, packet_);
                av_packet_unref(packet_);
                // Packets of other streams are dropped; after one video packet the decoder is
                // asked for a frame again.
                if (ours)
                    break;
            }
        }
    }

    // Scales to the size fixed at open, even if the frame's own size or format changes midway; the
    // context is rebuilt only then. serial_ tells callers that the picture is new, and rgba()
    // stays null until it first rises.
    void convert() {
        sws_ = sws_getCachedContext(sws_, frame_->width, frame_->height,
                                    static_cast<AVPixelFormat>(frame_->format), w_, h_,
                                    AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr, nullptr, nullptr);
        if (!sws_)
            return;
        uint8_t* dst[4] = {rgba_.data(), nullptr, nullptr, nullptr};
        int stride[4] = {w_ * 4, 0, 0, 0};
        sws_scale(sws_, frame_->data, frame_->linesize, 0, frame_->height, dst, stride);
        ++serial_;
    }

    SDL_RWops* rw_ = nullptr;
    AVIOContext* avio_ = nullptr;
    AVFormatContext* format_ = nullptr;
    AVCodecContext* codec_ = nullptr;
    AVFrame* frame_ = nullptr;
    AVPacket* packet_ = nullptr;
    SwsContext* sws_ = nullptr;
    int stream_ = -1;
    double time_base_ = 0, frame_duration_ = 0, start_ = 0;
    // next_time_ belongs to the frame held in frame_, current_end_ to the picture in rgba_.
    double next_time_ = 0, current_end_ = 0;
    bool have_next_ = false, draining_ = false, finished_ = false, failed_ = false;
    int w_ = 0, h_ = 0;
    std::vector<std::uint8_t> rgba_;
    std::uint64_t serial_ = 0;
};

}  // namespace

std::unique_ptr<VideoSource> open_ffmpeg_video(const std::string& asset) {
    auto v = std::make_unique<FfmpegVideo>();
    // On failure, v's destructor frees whatever open had already set up.
    if (!v->open(asset_path(asset))) {
        log_error("Video " + asset + " could not be opened as a video");
        return nullptr;
    }
    return v;
}

}  // namespace engine::sdl
