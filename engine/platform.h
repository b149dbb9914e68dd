// Services of the device the game runs on: vibration and opening a web page in the browser.
#pragma once

#include <string>

namespace engine {

// The device. The default one only logs; the window build installs one backed by SDL.
class Platform {
  public:
    virtual ~Platform() = default;
    virtual void vibrate();
    // Opens the address in the device's browser; false if it could not be handed over.
    virtual bool open_url(const std::string& url);
};

// The installed platform (never null: the logging default when none is set).
Platform& platform();
// Installs p (not owned; nullptr restores the default).
void set_platform(Platform* p);

}  // namespace engine
