// The desktop stand-in for the launch hand-off and the choice of this platform's reader.
#include "game/backend/LaunchData.h"

namespace game {

namespace {

// Chooses the reader that supplies the launch hand-off: an installed one comes first, then the
// mobile platform's own, made on first use and kept, and on other builds the desktop one that
// SetDesktop fills.
class DesktopLaunchDataReader : public LaunchDataReader {
  public:
    LaunchHandOff Read() override { return handOff; }
    LaunchHandOff handOff;
};

DesktopLaunchDataReader& Desktop() {
    static DesktopLaunchDataReader desktop;
    return desktop;
}

std::unique_ptr<LaunchDataReader>& Installed() {
    static std::unique_ptr<LaunchDataReader> reader;
    return reader;
}

}  // namespace

LaunchDataReader& LaunchData::Reader() {
    if (auto& r = Installed())
        return *r;
#if defined(__ANDROID__)
    Installed() = MakeAndroidLaunchDataReader();
    return *Installed();
#elif defined(DUELVANE_IOS)
    Installed() = MakeIosLaunchDataReader();
    return *Installed();
#else
    return Desktop();
#endif
}

void LaunchData::SetDesktop(std::optional<std::string> launchData,
                            std::optional<std::string> launchUrl) {
    LaunchHandOff h;
    // The URL wins when both are given; with neither, the kind is IntentExtra without text, which
    // OpenOtherApp takes as guest mode.
    if (launchUrl) {
        h.kind = LaunchHandOff::Kind::LaunchUrl;
        h.text = std::move(launchUrl);
    } else {
        h.kind = LaunchHandOff::Kind::IntentExtra;
        h.text = std::move(launchData);
    }
    Desktop().handOff = std::move(h);
}

void LaunchData::SetReader(std::unique_ptr<LaunchDataReader> reader) {
    // This destroys the previously installed reader, so a reference obtained earlier from Reader()
    // must not be used afterwards.
    Installed() = std::move(reader);
}

}  // namespace game
