// Unattended play: the user's side picks by itself, and a whole solo match can run headless with
// one JSON line per round.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>

#include "engine/object.h"
#include "engine/routine.h"
#include "game/match/GameSettings.h"
#include "game/match/MatchEnums.h"

namespace game {

struct RoundRecord;

// Picks a random attribute of the user's top card 1 to 3 seconds into each of the user's turns,
// by pressing its button as a user would.
class AutoPlayer : public engine::Behaviour {
  public:
    void on_update() override;

  private:
    engine::Routine PickLater(engine::ObjectRef card);
    engine::ObjectRef scheduledFor_;
};

// Adds an AutoPlayer that lives across scene loads.
void EnableAutoplay(engine::Engine& e);

// The JSON line of a finished round and the final line of a match.
std::string RoundLine(const RoundRecord& round);
std::string FinalLine(int userCount, int opponentCount, const std::string& end);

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
