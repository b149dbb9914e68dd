// What the client's command line asks of the match: settings, catalogue, autoplay and solo runs.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>

namespace engine {
class Engine;
}

namespace game {

struct MatchLaunch {
    bool autoplay = false;              // --autoplay: the user's side picks by itself
    std::string solo;                   // --solo CLASSIC|MINI: play one solo match and exit
    std::optional<std::uint64_t> seed;  // --seed N: the same seed gives the same match
    std::string catalogue;  // --catalogue FILE: a card-list reply; default the shipped one
    std::string config = "duelvane.toml";  // the settings file; a missing file keeps defaults
    bool debug = false;                    // --debug: the debug log and the room overlay are on
    bool bot = false;  // --bot: accepts every invitation and plays online by itself
};

// The card-list reply that ships with the game, or empty if it cannot be found.
std::string DefaultCatalogue();

// Before the first scene: reads the [match] settings and registers the menu scene. False with
// a message on err when the settings file is broken.
bool PrepareMatch(const MatchLaunch& launch, std::ostream& err);

// After the first scene is loaded: fills the catalogue and switches autoplay on.
bool AfterSceneLoaded(engine::Engine& e, const MatchLaunch& launch, std::ostream& err);

// --autoplay --solo TYPE: plays one whole solo match headless, one JSON line per round on out,
// and gives back the exit code.
int RunSoloMatch(const MatchLaunch& launch, std::ostream& out, std::ostream& err);

}  // namespace game
