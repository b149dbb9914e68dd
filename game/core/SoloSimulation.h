// A whole match against the computer played on the rules alone, with the table's timings as a
// clock: for checks of the rules over many matches and for the match benchmark.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "game/core/MatchCore.h"

namespace game {

struct SoloSimulationOptions {
    std::uint64_t seed = 1;
    int cardsPerHand = 5;
    // The match's timings in seconds, as the table plays them.
    double gameTimer = 30;
    double pauseAfterResult = 2;
    double cardMoveSeconds = 0.5;
};

struct SimulatedRound {
    RoundOutcome outcome;
    int userCount = 0;  // the counts after the round
    int opponentCount = 0;
};

struct SoloSimulationResult {
    std::vector<SimulatedRound> rounds;
    RoundResult userResult = RoundResult::DRAW;
    std::string end;  // "cards" or "time"
    double seconds = 0;
};

// Deals two hands of distinct cards from the catalogue and plays until a hand is empty or the game
// time has run out. Each side picks a random attribute: the user 1 to 3 seconds into a turn, the
// computer 2 or 3. The same seed plays the same match. The catalogue must hold at least twice
// cardsPerHand cards.
SoloSimulationResult SimulateSoloMatch(const std::vector<CardRecord>& catalogue,
                                       const SoloSimulationOptions& options);

}  // namespace game
