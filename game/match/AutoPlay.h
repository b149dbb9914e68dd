// Unattended play: the user's side picks by itself, and a whole solo match can run headless with
// one JSON line per round.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>

#include "engine/object.h"
#include "engine/routine.h"
#include "game/core/MatchEnums.h"
#include "game/core/MatchTimings.h"
#include "game/model/GameSettings.h"

namespace game {

struct RoundRecord;

// Picks a random attribute of the user's top card 1 to 3 seconds into each of the user's turns,
// by pressing its button as a user would.
class AutoPlayer : public engine::Behaviour {
  public:
    // The pick comes this many seconds into the turn, drawn between the two.
    double minDelay = kAutoplayWaitMin;
    double maxDelay = kAutoplayWaitMax;

    void on_update() override;

  private:
    engine::Routine PickLater(engine::ObjectRef card);
    engine::ObjectRef scheduledFor_;
};

// Adds an AutoPlayer that lives across scene loads.
AutoPlayer* EnableAutoplay(engine::Engine& e);

// The JSON line of a finished round and the final line of a match.
std::string RoundLine(const RoundRecord& round);
std::string FinalLine(int userCount, int opponentCount, const std::string& end);

}  // namespace game
