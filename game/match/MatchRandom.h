// The random numbers of a match, drawn from the engine's one seedable generator, so that --seed
// (or a test's seed) replays the same shuffles, deals, computer picks and autoplay picks.
#pragma once

#include <cstdint>
#include <optional>

#include "engine/random.h"
#include "game/core/Random.h"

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

// The rules' random source on the table: the shuffle's keys are fresh identifiers from the shared
// generator, and the draws come from the generator handed in (the shared one when none is).
class TableRandom final : public RandomSource {
  public:
    TableRandom() = default;
    explicit TableRandom(engine::Rng draws) : draws_(draws) {}
    int Range(int min, int max) override {
        return draws_ ? draws_->range(min, max) : RandomRange(min, max);
    }
    double Unit() override { return draws_ ? draws_->next_double() : engine::random::value(); }
    RandomKey Key() override {
        const engine::Uuid u = NewUid();
        return {u.hi, u.lo};
    }

  private:
    std::optional<engine::Rng> draws_;
};

}  // namespace game
