// Reading back a saved screenshot: pixel colours and a measure of how much the picture varies.
#pragma once

#include <SDL.h>
#include <SDL_image.h>

#include <memory>
#include <set>
#include <string>

namespace windowtest {

struct Png {
    std::unique_ptr<SDL_Surface, void (*)(SDL_Surface*)> s{nullptr, SDL_FreeSurface};
    explicit Png(const std::string& path) {
        if (SDL_Surface* raw = IMG_Load(path.c_str())) {
            s.reset(SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0));
            SDL_FreeSurface(raw);
        }
    }
    bool ok() const { return s != nullptr; }
    int width() const { return s->w; }
    int height() const { return s->h; }
    SDL_Color at(int x, int y) const {
        auto* p = static_cast<const Uint8*>(s->pixels) + y * s->pitch + x * 4;
        return {p[0], p[1], p[2], p[3]};
    }
    // The number of distinct colours on a coarse grid: a blank or flat screen has one or two.
    std::size_t distinct_colors(int step = 8) const {
        std::set<Uint32> seen;
        for (int y = 0; y < s->h; y += step)
            for (int x = 0; x < s->w; x += step) {
                SDL_Color c = at(x, y);
                seen.insert((Uint32(c.r) << 16) | (Uint32(c.g) << 8) | c.b);
            }
        return seen.size();
    }
};

inline bool near(SDL_Color c, int r, int g, int b, int tol = 6) {
    return std::abs(c.r - r) <= tol && std::abs(c.g - g) <= tol && std::abs(c.b - b) <= tol;
}

}  // namespace windowtest
