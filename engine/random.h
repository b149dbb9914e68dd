// Random numbers: integers in a half-open range, clock-seeded generators, 128-bit identifiers,
// all seedable from one place for tests.
#pragma once

#include <cstdint>
#include <string>

namespace engine {

// A small fast generator (xoshiro256**), the same sequence for the same seed on every machine.
class Rng {
  public:
    explicit Rng(std::uint64_t seed);
    // Seeded from the clock, or, after random::seed() was called, from the seeded sequence (so a
    // test that seeds once makes every generator of the run repeatable).
    static Rng clock_seeded();

    std::uint64_t next_u64();
    // An integer in [min, max); min when max <= min.
    int range(int min, int max);
    // A number in [0, 1).
    double next_double();

  private:
    std::uint64_t s_[4];
};

// A 128-bit random identifier, written as 8-4-4-4-12 lower-case hex digits (version 4 layout).
struct Uuid {
    std::uint64_t hi = 0;
    std::uint64_t lo = 0;
    std::string str() const;
    friend bool operator==(const Uuid&, const Uuid&) = default;
};

namespace random {
// Seeds the shared generator and every clock-seeded generator made afterwards.
void seed(std::uint64_t s);
// Back to clock seeding (the state of a fresh run).
void unseed();
int range(int min, int max);  // [min, max)
double value();               // [0, 1)
Uuid uuid();
Rng& shared();
}  // namespace random

}  // namespace engine
