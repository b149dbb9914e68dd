// Drawing primitives on an SDL renderer: anti-aliased rounded rectangles with vertical gradients,
// soft shadows, pictures with fill amounts (horizontal, vertical, radial) and clipping.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "engine/math.h"
#include "engine/ui.h"

namespace engine::sdl {

class Painter {
  public:
    explicit Painter(SDL_Renderer* r);
    ~Painter();
    Painter(const Painter&) = delete;
    Painter& operator=(const Painter&) = delete;

    SDL_Renderer* renderer() const { return r_; }

    // A rounded rectangle, top colour blending to the bottom colour.
    void rounded(const Rect& rc, float radius, Color top, Color bottom);
    void rounded(const Rect& rc, float radius, Color c) { rounded(rc, radius, c, c); }
    // The same shape cut by a fill amount: horizontal from the left, vertical from the bottom,
    // radial clockwise from the top.
    void rounded_filled(const Rect& rc, float radius, Color top, Color bottom, FillMethod m,
                        float amount);
    // A soft shadow of a rounded rectangle, fading out over blur units past its edge.
    // fill_centre: also the middle, for shadows offset far enough to show under the panel.
    void shadow(const Rect& rc, float radius, float blur, Color c, bool fill_centre = false);
    // A texture into rc, tinted, cut by a fill amount.
    void texture(SDL_Texture* t, int tw, int th, const Rect& rc, Color tint, FillMethod m,
                 float amount);

    // Clipping: each push intersects with the current clip.
    void push_clip(const Rect& rc);
    void pop_clip();

  private:
    SDL_Texture* shadow_texture(int radius, int blur);
    void fill(const SDL_FRect& d, SDL_Color c);
    void quad(float x0, float y0, float x1, float y1, SDL_Color top, SDL_Color bottom);
    void radial(SDL_Texture* t, const Rect& rc, Color c, float amount);

    SDL_Renderer* r_;
    SDL_Texture* circle_ = nullptr;  // a white anti-aliased disc; its quarters make corners
    int circle_size_ = 256;
    std::map<std::pair<int, int>, SDL_Texture*> shadows_;
    std::vector<SDL_Rect> clips_;
};

SDL_Color to_sdl(Color c, float alpha = 1);

}  // namespace engine::sdl
