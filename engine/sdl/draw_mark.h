// One command of a drawn frame, as the renderer lists it: the target pixels it touches and a
// signature of everything that decides them.
#pragma once

#include <cstdint>

namespace engine::sdl {

struct DrawMark {
    float x = 0, y = 0, w = 0, h = 0;
    std::uint64_t signature = 0;
};

}  // namespace engine::sdl
