// LaunchData: how the host app's hand-off reaches the game. On Android it is the launching
// intent's extra "gameInitData"; on iOS the launch URL; on a desktop the flags --launch-data JSON
// and --launch-url URL play those parts. Each platform's reader sits behind LaunchDataReader and
// is compiled only for its platform.
#pragma once

#include <memory>
#include <optional>
#include <string>

namespace game {

struct LaunchHandOff {
    enum class Kind {
        IntentExtra,  // text holds the extra "gameInitData"; absent extra: guest mode
        LaunchUrl,    // text holds the launch URL; the empty URL: guest mode
    };
    Kind kind = Kind::IntentExtra;
    std::optional<std::string> text;
};

class LaunchDataReader {
  public:
    virtual ~LaunchDataReader() = default;
    virtual LaunchHandOff Read() = 0;
};

class LaunchData {
  public:
    // The reader of this platform: Android's or iOS's where the game runs there, otherwise the
    // desktop stand-in filled from the flags.
    static LaunchDataReader& Reader();
    // The desktop stand-in's hand-off (from --launch-data or --launch-url; neither: none).
    static void SetDesktop(std::optional<std::string> launchData,
                           std::optional<std::string> launchUrl);
    // Replaces the reader (tests); nullptr goes back to the platform's own.
    static void SetReader(std::unique_ptr<LaunchDataReader> reader);
};

// The platform readers; each is defined only in its platform's build.
std::unique_ptr<LaunchDataReader> MakeAndroidLaunchDataReader();
std::unique_ptr<LaunchDataReader> MakeIosLaunchDataReader();

}  // namespace game
