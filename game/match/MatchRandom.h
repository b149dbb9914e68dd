// The random numbers of a match, drawn from the engine's one seedable generator, so that --seed
// (or a test's seed) replays the same shuffles, deals, computer picks and autoplay picks.
#pragma once

#include <cstdint>

#include "engine/random.h"

namespace game {

// Seeds the engine's shared generator and every generator made from the clock afterwards.
inline void SeedMatchRandom(std::uint64_t seed) {
    engine::random::seed(seed);
}

// An integer in the half-open range [min, max).
inline int RandomRange(int min, int max) {
    return engine::random::range(min, max);
}

// A number of seconds in [min, max).
inline double RandomSeconds(double min, double max) {
    return min + (max - min) * engine::random::value();
}

// A fresh random 128-bit identifier.
inline engine::Uuid NewUid() {
    return engine::random::uuid();
}

}  // namespace game
