// The match's random generator.
#include "game/match/MatchRandom.h"

#include <chrono>

namespace game {

// Built on first use and shared by all draws below, so each draw shifts the later ones.
std::mt19937_64& MatchRandom() {
    static std::mt19937_64 generator(
        static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
    return generator;
}

void SeedMatchRandom(std::uint64_t seed) {
    MatchRandom().seed(seed);
}

// max is exclusive: (0, 3) gives 0 to 2. An empty range returns min without a draw.
int RandomRange(int min, int max) {
    if (max <= min) {
        return min;
    }
    std::uniform_int_distribution<int> d(min, max - 1);
    return d(MatchRandom());
}

Uid128 NewUid() {
    return {MatchRandom()(), MatchRandom()()};
}

}  // namespace game
