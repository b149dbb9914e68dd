// Where the rules draw their random numbers: a source handed in by the caller, so that the table
// draws from the engine's generators and a headless replay (a solo simulation, a referee on the
// server) from a seed of its own; and the one shuffle of the game.
#pragma once

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

namespace game {

// A random 128-bit key; the shuffle orders items by one fresh key each.
struct RandomKey {
    std::uint64_t hi = 0;
    std::uint64_t lo = 0;
};

class RandomSource {
  public:
    virtual ~RandomSource() = default;
    // An integer in the half-open range [min, max); min when max <= min.
    virtual int Range(int min, int max) = 0;
    // A number in [0, 1).
    virtual double Unit() = 0;
    virtual RandomKey Key() = 0;
};

// A generator of its own from a seed (SplitMix64), the same sequence for the same seed on every
// machine and standard library, which the library's distributions do not promise.
class SeededRandom final : public RandomSource {
  public:
    explicit SeededRandom(std::uint64_t seed) : state_(seed) {}
    int Range(int min, int max) override;
    double Unit() override;
    RandomKey Key() override;
    std::uint64_t Next();

  private:
    std::uint64_t state_;
};

// Orders the items by a fresh random key drawn for each, in the items' order; equal keys keep
// their order. The deal shuffles the catalogue with it, the room names their letters.
template <typename T>
void ShuffleByKeys(std::vector<T>& items, RandomSource& random) {
    std::vector<std::pair<RandomKey, std::size_t>> keyed;
    keyed.reserve(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        keyed.emplace_back(random.Key(), i);
    }
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
        return a.first.hi != b.first.hi ? a.first.hi < b.first.hi : a.first.lo < b.first.lo;
    });
    std::vector<T> shuffled;
    shuffled.reserve(items.size());
    for (const auto& k : keyed) {
        shuffled.push_back(std::move(items[k.second]));
    }
    items = std::move(shuffled);
}

}  // namespace game
