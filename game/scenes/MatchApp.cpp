// The match's part of the client's start-up.
#include "game/scenes/MatchApp.h"

#include <cstdlib>
#include <filesystem>
#include <ostream>

#include "engine/engine.h"
#include "game/backend/AllCardsManager.h"
#include "game/match/AutoPlay.h"
#include "game/match/MatchDriver.h"
#include "game/match/MatchRandom.h"
#include "game/model/GameSettings.h"
#include "game/online/OnlineBot.h"
#include "game/online/OnlineDriver.h"
#include "game/scenes/LaunchScene.h"
#include "game/scenes/MenuScene.h"
#include "game/scenes/SoloAutoplay.h"
#include "game/screens/ScreensDriver.h"
#include "game/shell/MyDebug.h"

namespace game {

namespace {

// Carries the command-line choices into the match around one settings object that lives for the
// whole run. Preparation must come first: it loads those settings, publishes them and registers
// scenes and driver commands. Once a scene is up, the second step reads the same settings to fill
// the catalogue and turns on the bot or autoplay. A solo run does its own preparation and loads no
// scene here.
GameSettings& AppSettings() {
    static GameSettings settings;
    return settings;
}

}  // namespace

std::string DefaultCatalogue() {
    const std::string relative = "assets/catalogue/cards.json";
    std::error_code ec;
    if (std::filesystem::exists(relative, ec)) {
        return relative;
    }
    // An installed client keeps its assets apart from the working folder and names them here.
    if (const char* assets = std::getenv("DUELVANE_ASSETS"); assets && *assets) {
        std::string installed = std::string(assets) + "/catalogue/cards.json";
        if (std::filesystem::exists(installed, ec)) {
            return installed;
        }
    }
#ifdef DUELVANE_SOURCE_DIR
    std::string built = std::string(DUELVANE_SOURCE_DIR) + "/" + relative;
    if (std::filesystem::exists(built, ec)) {
        return built;
    }
#endif
    return {};
}

bool PrepareMatch(const MatchLaunch& launch, std::ostream& err) {
    std::string error;
    // Loading comes first, so a broken file returns before anything is published, seeded or
    // registered.
    if (!AppSettings().LoadFromFile(launch.config, &error)) {
        err << "duelvane: " << error << '\n';
        return false;
    }
    GameSettings::ins = &AppSettings();
    // Tests whether a seed was given, not its value, so seed 0 counts.
    if (launch.seed) {
        SeedMatchRandom(*launch.seed);
    }
    MyDebug::launchDebugOn = launch.debug;
    RegisterLaunchScene();
    RegisterMenuScene();
    RegisterMatchDriverCommands();
    RegisterOnlineDriverCommands();
    RegisterScreensDriverCommands();
    return true;
}

bool AfterSceneLoaded(engine::Engine& e, const MatchLaunch& launch, std::ostream& err) {
    std::string path = launch.catalogue.empty() ? DefaultCatalogue() : launch.catalogue;
    // Without a manager or a path the catalogue is left as it is and start-up succeeds; a file
    // that fails to load ends it.
    if (AllCardsManager::instance && !path.empty()) {
        std::string error;
        if (!AllCardsManager::instance->LoadFromFile(path, AppSettings(), &error)) {
            err << "duelvane: " << error << '\n';
            return false;
        }
    }
    // The bot takes precedence when both flags are set.
    if (launch.bot) {
        EnableOnlineBot(e);
    } else if (launch.autoplay) {
        EnableAutoplay(e);
    }
    return true;
}

int RunSoloMatch(const MatchLaunch& launch, std::ostream& out, std::ostream& err) {
    // Checked before preparation, so a wrong type leaves the shared settings untouched.
    std::optional<GAME_TYPE> type = ParseGameType(launch.solo);
    if (!type) {
        err << "duelvane: --solo takes CLASSIC or MINI\n";
        return 2;
    }
    if (!PrepareMatch(launch, err)) {
        return 2;
    }
    SoloAutoplayOptions options;
    options.type = *type;
    options.seed = launch.seed;
    options.catalogue = launch.catalogue.empty() ? DefaultCatalogue() : launch.catalogue;
    options.settings = AppSettings();
    if (options.catalogue.empty()) {
        err << "duelvane: no card catalogue: pass --catalogue FILE\n";
        return 2;
    }
    // Code 2 above means the run never started; from here the code is the run's own.
    SoloAutoplayResult result = RunSoloAutoplay(options, out);
    if (result.exitCode != 0) {
        err << "duelvane: " << result.error << '\n';
    }
    return result.exitCode;
}

}  // namespace game
