// The random numbers of a match: shuffles, deals, the computer's picks and the autoplay picks.
#pragma once

#include <cstdint>
#include <random>

namespace game {

// One generator for everything random in a match, seeded from the clock until SeedMatchRandom
// fixes it, so that a seed replays the same match.
std::mt19937_64& MatchRandom();
void SeedMatchRandom(std::uint64_t seed);

// An integer in the half-open range [min, max).
int RandomRange(int min, int max);

// A random 128-bit identifier, as two halves.
struct Uid128 {
    std::uint64_t hi = 0;
    std::uint64_t lo = 0;
    friend auto operator<=>(const Uid128&, const Uid128&) = default;
};
Uid128 NewUid();

}  // namespace game
