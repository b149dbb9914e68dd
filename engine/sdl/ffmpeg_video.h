// The FFmpeg video decoder behind the engine's video player: frames as RGBA at their own times.
#pragma once

#include <memory>
#include <string>

#include "engine/video.h"

namespace engine::sdl {

// Opens a file under the packaged files' folder through SDL_RWops; nullptr if it cannot be read
// as a video.
std::unique_ptr<VideoSource> open_ffmpeg_video(const std::string& asset);

}  // namespace engine::sdl
