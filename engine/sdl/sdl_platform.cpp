// Haptics and the browser hand-off.
#include "engine/sdl/sdl_platform.h"

#include <SDL.h>

#include "engine/log.h"

namespace engine::sdl {

// Opens the first haptic device and keeps it only if rumble starts on it, so a non-null haptic_ is
// ready for vibrate() until the destructor closes it; web pages are handed to SDL, whose failures
// are logged and returned.
SdlPlatform::SdlPlatform() {
    if (SDL_InitSubSystem(SDL_INIT_HAPTIC) == 0 && SDL_NumHaptics() > 0) {
        haptic_ = SDL_HapticOpen(0);
        if (haptic_ && SDL_HapticRumbleInit(haptic_) != 0) {
            SDL_HapticClose(haptic_);
            haptic_ = nullptr;
        }
    }
}

SdlPlatform::~SdlPlatform() {
    if (haptic_)
        SDL_HapticClose(haptic_);
}

void SdlPlatform::vibrate() {
    // A rumble that fails to play is logged like a missing device.
    if (haptic_ && SDL_HapticRumblePlay(haptic_, 0.75f, 400) == 0)
        return;
    log("Vibrate (this device has no vibration)");
}

bool SdlPlatform::open_url(const std::string& url) {
    if (SDL_OpenURL(url.c_str()) != 0) {
        log_error("Could not open " + url + ": " + SDL_GetError());
        return false;
    }
    log("Opened " + url);
    return true;
}

}  // namespace engine::sdl
