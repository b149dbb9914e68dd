// A match dealt and played from a seed the server chose, so that the server can replay what a
// device reports: the same deal and the same computer picks on every device and on the server.
#pragma once

#include <array>
#include <cstdint>
#include <random>
#include <vector>

#include "game/core/MatchCore.h"

namespace game {

// Draws that come out alike on every platform: the standard fixes mt19937_64's outputs, and the
// reduction to a range is done here (the standard library's distributions and shuffle differ
// between implementations).
class SeededDraws {
  public:
    explicit SeededDraws(std::uint64_t seed) : rng_(seed) {}
    // A whole number in [0, n), without bias; 0 when n < 1.
    int Below(int n);

  private:
    std::mt19937_64 rng_;
};

// Two hands of count distinct cards each: the ids in ascending order, shuffled by draws
// (Fisher-Yates from the last place down), the first count to the user (from the bottom up), the
// next count to the computer. Empty hands when there are fewer than 2 * count ids or count < 1.
std::array<std::vector<std::int32_t>, 2> DealFromSeed(std::vector<std::int32_t> ids, int count,
                                                      SeededDraws& draws);

// The computer's pick on its turn: the next draw over the six attributes.
inline int ComputerPick(SeededDraws& draws) {
    return draws.Below(kAttributeCount);
}

// A replay of a solo match from its seed and the attribute picked in every round, in order (-1
// for a round whose time ran out). The user moves first; the computer's picks must be the
// draws'.
struct SoloReplay {
    bool valid = false;  // every pick could have been played so
    int rounds = 0;
    bool endedByCards = false;  // a hand is empty after the last round
    RoundResult userResult = RoundResult::DRAW;
};

SoloReplay ReplaySoloMatch(const std::vector<CardRecord>& catalogue, int count, std::uint64_t seed,
                           const std::vector<int>& picks);

}  // namespace game
