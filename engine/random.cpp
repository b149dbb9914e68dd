// Random numbers on xoshiro256** seeded through splitmix64.
#include "engine/random.h"

#include <chrono>
#include <cstdio>
#include <optional>

namespace engine {
namespace {

// Draws numbers from a shared generator behind the free functions, and from an optional second one
// that seeds clock_seeded generators once random::seed has set it. Splitmix expands one 64-bit
// seed into the four state words, and the integers, doubles and identifiers are all derived from
// next_u64.
std::uint64_t splitmix(std::uint64_t& x) {
    std::uint64_t z = (x += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

std::uint64_t rotl(std::uint64_t x, int k) {
    return (x << k) | (x >> (64 - k));
}

// The counter keeps two calls within one clock tick from giving the same seed.
std::uint64_t clock_bits() {
    static std::uint64_t counter = 0;
    auto t = static_cast<std::uint64_t>(
        std::chrono::high_resolution_clock::now().time_since_epoch().count());
    return t ^ (++counter * 0x9E3779B97F4A7C15ull);
}

// Set by random::seed: the source of seeds for clock-seeded generators.
std::optional<Rng>& seed_source() {
    static std::optional<Rng> source;
    return source;
}

Rng& shared_rng() {
    static Rng rng(clock_bits());
    return rng;
}

}  // namespace

// Splitmix advances the local seed, so the four words differ and even seed 0 can't give the
// all-zero state, which xoshiro never leaves.
Rng::Rng(std::uint64_t seed) {
    for (auto& s : s_)
        s = splitmix(seed);
}

Rng Rng::clock_seeded() {
    if (auto& src = seed_source())
        return Rng(src->next_u64());
    return Rng(clock_bits());
}

std::uint64_t Rng::next_u64() {
    std::uint64_t result = rotl(s_[1] * 5, 7) * 9;
    std::uint64_t t = s_[1] << 17;
    s_[2] ^= s_[0];
    s_[3] ^= s_[1];
    s_[1] ^= s_[2];
    s_[0] ^= s_[3];
    s_[2] ^= t;
    s_[3] = rotl(s_[3], 45);
    return result;
}

int Rng::range(int min, int max) {
    if (max <= min)
        return min;
    // Rejection keeps every value equally likely.
    std::uint64_t span = static_cast<std::uint64_t>(static_cast<std::int64_t>(max) - min);
    // The largest multiple of span that fits. For range(0, 6), UINT64_MAX % 6 is 3, so the top
    // four values are drawn again.
    std::uint64_t limit = UINT64_MAX - UINT64_MAX % span;
    std::uint64_t x;
    do
        x = next_u64();
    while (x >= limit);
    return static_cast<int>(min + static_cast<std::int64_t>(x % span));
}

double Rng::next_double() {
    // The top 53 bits fit a double exactly, so the largest result is 1 - 2^-53, still below 1.
    return static_cast<double>(next_u64() >> 11) * 0x1.0p-53;
}

std::string Uuid::str() const {
    char buf[37];
    std::snprintf(buf, sizeof buf, "%08x-%04x-%04x-%04x-%012llx", static_cast<unsigned>(hi >> 32),
                  static_cast<unsigned>((hi >> 16) & 0xFFFF), static_cast<unsigned>(hi & 0xFFFF),
                  static_cast<unsigned>(lo >> 48),
                  static_cast<unsigned long long>(lo & 0xFFFFFFFFFFFFull));
    return buf;
}

namespace random {

void seed(std::uint64_t s) {
    // The XOR gives the seed source a different sequence from the shared generator's.
    seed_source().emplace(s ^ 0xA5A5A5A5A5A5A5A5ull);
    shared_rng() = Rng(s);
}

void unseed() {
    seed_source().reset();
    shared_rng() = Rng(clock_bits());
}

int range(int min, int max) {
    return shared_rng().range(min, max);
}
double value() {
    return shared_rng().next_double();
}

Uuid uuid() {
    Uuid u{shared_rng().next_u64(), shared_rng().next_u64()};
    u.hi = (u.hi & ~0xF000ull) | 0x4000ull;                         // version 4
    u.lo = (u.lo & 0x3FFFFFFFFFFFFFFFull) | 0x8000000000000000ull;  // variant 1
    return u;
}

Rng& shared() {
    return shared_rng();
}

}  // namespace random
}  // namespace engine
