// A match dealt and played from a seed the server chose, so that the server can replay what a
// device reports: the same deal and the same computer picks on every device and on the server.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "game/core/MatchCore.h"
#include "game/core/Random.h"

namespace game {

// Two hands of count distinct cards each, dealt by DealHands from the ids in ascending order (an
// order every device and the server know alike), the user's first. Empty hands when there are
// fewer than 2 * count ids or count < 1.
std::array<std::vector<std::int32_t>, 2> DealFromSeed(std::vector<std::int32_t> ids, int count,
                                                      RandomSource& random);

// The computer's pick on its turn: the next draw over the six attributes.
inline int ComputerPick(RandomSource& random) {
    return random.Range(0, kAttributeCount);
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
