// The iOS reader of the launch hand-off: the URL the host app opened the game with. SDL hands it
// over as a drop-file event, which can arrive before the game has started, so an event watch
// installed at start-up keeps the latest one. Compiled only for iOS builds (DUELVANE_IOS).
#if defined(DUELVANE_IOS)

#include <SDL.h>

#include <string>

#include "game/backend/LaunchData.h"

namespace game {

namespace {

std::string& LatestUrl() {
    static std::string url;
    return url;
}

int KeepLaunchUrl(void*, SDL_Event* event) {
    if (event->type == SDL_DROPFILE && event->drop.file) {
        LatestUrl() = event->drop.file;
    }
    return 0;
}

class IosLaunchDataReader : public LaunchDataReader {
  public:
    LaunchHandOff Read() override {
        LaunchHandOff h;
        h.kind = LaunchHandOff::Kind::LaunchUrl;
        h.text = LatestUrl();
        return h;
    }
};

// Installed before main() runs, so a URL delivered during SDL's start-up is not missed.
[[maybe_unused]] const bool kWatchInstalled = [] {
    SDL_AddEventWatch(KeepLaunchUrl, nullptr);
    return true;
}();

}  // namespace

std::unique_ptr<LaunchDataReader> MakeIosLaunchDataReader() {
    return std::make_unique<IosLaunchDataReader>();
}

}  // namespace game

#endif  // DUELVANE_IOS
