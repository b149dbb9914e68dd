// Device services on SDL: vibration through haptics where a device has one, web pages by
// SDL_OpenURL.
#pragma once

#include "engine/platform.h"

struct _SDL_Haptic;

namespace engine::sdl {

class SdlPlatform : public Platform {
  public:
    SdlPlatform();
    ~SdlPlatform() override;
    void vibrate() override;
    bool open_url(const std::string& url) override;

  private:
    _SDL_Haptic* haptic_ = nullptr;
};

}  // namespace engine::sdl
