// A whole match against the computer played on the rules alone, with the table's timings as a
// clock: for checks of the rules over many matches and for the match benchmark.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "game/core/CardId.h"
#include "game/core/MatchCore.h"
#include "game/core/MatchTimings.h"

namespace game {

struct SoloSimulationOptions {
    // The deal and every pick draw from SeededRandom(seed): the table deals the same hands from
    // the same deal seed (GamePlayManager::dealSeed).
    std::uint64_t seed = 1;
    int cardsPerHand = 5;
    MatchTimings timings;
};

struct SimulatedRound {
    RoundOutcome outcome;
    int userCount = 0;  // the counts after the round
    int opponentCount = 0;
};

struct SoloSimulationResult {
    std::vector<CardId> userHand, opponentHand;  // as dealt, bottom to top
    std::vector<SimulatedRound> rounds;
    RoundResult userResult = RoundResult::DRAW;
    std::string end;  // "cards" or "time"
    double seconds = 0;
};

// Deals two hands of distinct cards from the catalogue (DealHands) and plays until a hand is empty
// or the game time has run out. Each side picks a random attribute, the user and the computer
// after the waits of MatchTimings.h. The same seed plays the same match. The catalogue must hold
// at least twice cardsPerHand cards.
SoloSimulationResult SimulateSoloMatch(const std::vector<CardRecord>& catalogue,
                                       const SoloSimulationOptions& options);

}  // namespace game
