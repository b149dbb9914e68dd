// Generational slot ids: the weak handles of the engine layer (a stale id reads as none).
#pragma once

#include <cstdint>
#include <limits>

namespace engine {

// An index into a pool plus the generation the slot had when the id was made. When the slot is
// freed its generation moves on, so every id made before reads as none from then on, even after
// the slot is reused.
struct SlotId {
    static constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();
    std::uint32_t index = kNone;
    std::uint32_t generation = 0;
    bool valid() const { return index != kNone; }
    friend bool operator==(const SlotId&, const SlotId&) = default;
};

}  // namespace engine
