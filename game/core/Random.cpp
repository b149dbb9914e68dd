// The seeded generator of the rules.
#include "game/core/Random.h"

#include <limits>

namespace game {

std::uint64_t SeededRandom::Next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

int SeededRandom::Range(int min, int max) {
    if (max <= min) {
        return min;
    }
    // Rejection keeps every value equally likely.
    const auto span = static_cast<std::uint64_t>(static_cast<std::int64_t>(max) - min);
    const std::uint64_t limit = std::numeric_limits<std::uint64_t>::max() -
                                std::numeric_limits<std::uint64_t>::max() % span;
    std::uint64_t x = Next();
    while (x >= limit) {
        x = Next();
    }
    return static_cast<int>(min + static_cast<std::int64_t>(x % span));
}

double SeededRandom::Unit() {
    return static_cast<double>(Next() >> 11) * 0x1.0p-53;
}

RandomKey SeededRandom::Key() {
    RandomKey k;
    k.hi = Next();
    k.lo = Next();
    return k;
}

}  // namespace game
