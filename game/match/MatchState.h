// The match record as one JSON object, for the driver's "state" command and for checks.
#pragma once

#include <nlohmann/json_fwd.hpp>

namespace game {

// Fills out with the match record: gameState, game, game_type, score, isMyTurn, each side's hand
// (card identifiers from bottom to top), playerCardLeft and name text, the two timer texts, and
// whether the round pop-up and the result display are shown, with their texts.
void WriteMatchState(nlohmann::ordered_json& out);

}  // namespace game
