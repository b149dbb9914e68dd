// A whole solo match played headless in the menu scene, with one JSON line per round.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>

#include "game/core/MatchEnums.h"
#include "game/model/GameSettings.h"

namespace game {

struct SoloAutoplayOptions {
    GAME_TYPE type = GAME_TYPE::CLASSIC;
    std::optional<std::uint64_t> seed;
    std::string catalogue;  // a card-list reply file
    GameSettings settings;  // the values of duelvane.toml; the catalogue replaces four of them
    double frameSeconds = 1.0 / 60.0;
    bool printLines = true;
};

struct SoloAutoplayResult {
    int exitCode = 0;
    int rounds = 0;
    std::uint64_t frames = 0;
    std::string result;  // "WIN", "LOSS" or "DRAW" for the user
    std::string end;     // "cards" or "time"
    std::string error;
};

// Plays one whole solo match in its own headless engine with fast fixed frames, printing one
// line per round and a final line to out. The same seed gives the same match.
SoloAutoplayResult RunSoloAutoplay(const SoloAutoplayOptions& options, std::ostream& out);

}  // namespace game
