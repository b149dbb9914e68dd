// Drawing primitives on an SDL renderer: anti-aliased rounded rectangles with vertical gradients,
// soft shadows, pictures with fill amounts (horizontal, vertical, radial) and clipping, all given
// in canvas units and drawn at the target's resolution through the painter's view.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "engine/math.h"
#include "engine/sdl/bitmap.h"
#include "engine/sdl/frame_signature.h"
#include "engine/ui.h"

namespace engine::sdl {

class Painter {
  public:
    explicit Painter(SDL_Renderer* r);
    ~Painter();
    Painter(const Painter&) = delete;
    Painter& operator=(const Painter&) = delete;

    SDL_Renderer* renderer() const { return r_; }
    // Whether scaled copies cost a stretch each time (SDL's software renderer).
    bool software() const { return software_; }

    // Canvas units to target pixels: x * scale + x0, y * scale + y0, drawn inside bounds (target
    // pixels). The identity view passes coordinates to SDL unchanged.
    void set_view(float scale, float x0, float y0, SDL_Rect bounds);
    float scale() const { return scale_; }
    bool identity() const { return identity_; }
    // A canvas point in target pixels, rounded down as SDL does.
    SDL_FPoint to_pixels(float x, float y) const;
    // A canvas rectangle in target pixels, its edges rounded down.
    SDL_FRect to_pixels(const SDL_FRect& r) const;
    // A rectangle (canvas units) that is painted opaque later in the frame: fills and bitmaps
    // drawn until the next call leave it out. nullptr: none.
    void set_occluder(const Rect* core);
    // Ends a frame: sized textures not drawn for a while are freed.
    void end_frame();

    // The frame's signature: while it is active, every copy, fill and shape that reaches the
    // renderer is folded in and listed with the target pixels it touches; in a dry pass nothing
    // is drawn and no clip is set.
    FrameSignature& signature() { return signature_; }
    bool signing() const { return signature_.active(); }
    bool dry() const { return signature_.dry(); }
    // Opens one command's signature for a caller that draws on the renderer itself, with the
    // clip in force folded in; the caller folds in the rest and closes it.
    void open_mark(std::uint64_t kind);
    // Frames ended so far (the clock of the sized textures' use).
    std::uint64_t frame() const { return frame_; }
    // Bytes of pixels freed since the last call (bitmaps and their sized textures).
    std::size_t take_released() { return std::exchange(released_, 0); }

    // A rounded rectangle, top colour blending to the bottom colour.
    void rounded(const Rect& rc, float radius, Color top, Color bottom);
    void rounded(const Rect& rc, float radius, Color c) { rounded(rc, radius, c, c); }
    // The same shape cut by a fill amount: horizontal from the left, vertical from the bottom,
    // radial clockwise from the top.
    void rounded_filled(const Rect& rc, float radius, Color top, Color bottom, FillMethod m,
                        float amount);
    // A soft shadow of a rounded rectangle, fading out over blur units past its edge.
    // fill_centre: also the middle, for shadows offset far enough to show under the panel.
    // core: a rectangle that is painted opaque right after (the panel casting the shadow); the
    // shadow is not drawn there.
    void shadow(const Rect& rc, float radius, float blur, Color c, bool fill_centre = false,
                const Rect* core = nullptr);
    // A bitmap into rc, tinted, cut by a fill amount.
    void bitmap(Bitmap& b, const Rect& rc, Color tint, FillMethod m, float amount);
    // A bitmap at a target pixel position, its pixel size w x h (text, placed by the caller).
    void bitmap_at_pixels(Bitmap& b, SDL_FPoint at, float w, float h, SDL_Color tint);

    // Clipping: each push intersects with the current clip.
    void push_clip(const Rect& rc);
    void pop_clip();

  private:
    friend class Bitmap;
    Bitmap* shadow_bitmap(int radius, int blur);
    void fill(const SDL_FRect& d, SDL_Color c);
    void quad(float x0, float y0, float x1, float y1, SDL_Color top, SDL_Color bottom);
    void radial(Bitmap* b, const Rect& rc, Color c, float amount);
    // Copies src of the bitmap to d (target pixels), through a texture of d's pixel size.
    // bake: the tint goes into a texture of its own (shadows, corners, texts: few tints each),
    // so the software renderer blends without modulating every pixel.
    void copy(Bitmap& b, const SDL_Rect& src, const SDL_FRect& d, SDL_Color tint,
              bool bake = false);
    // The same copy of a canvas rectangle, leaving out what falls inside core.
    void copy_around(Bitmap& b, const SDL_Rect& src, const SDL_FRect& d, SDL_Color tint,
                     const Rect& core);
    // Runs draw for the parts of canvas rectangle d outside core, each under its own clip.
    template <class Draw>
    void around(const SDL_FRect& d, const Rect& core, Draw draw);
    // A copy of a canvas rectangle that leaves out the occluder.
    void copy_visible(Bitmap& b, const SDL_Rect& src, const SDL_FRect& d, SDL_Color tint);
    void apply_clip();
    // Folds in whether a later opaque panel leaves part of the command out, and which.
    void fold_occluder();

    SDL_Renderer* r_;
    bool software_ = true;
    float scale_ = 1, x0_ = 0, y0_ = 0;
    bool identity_ = true;
    bool occluded_ = false;
    FrameSignature signature_;
    bool has_clip_ = false;  // The clip the tree asks for (before any damage), as set last.
    SDL_Rect clip_{0, 0, 0, 0};
    Rect occluder_;
    SDL_Rect bounds_{0, 0, 0, 0};
    std::uint64_t frame_ = 0;
    std::set<Bitmap*> bitmaps_;
    std::size_t released_ = 0;
    Bitmap* circle_ = nullptr;  // a white anti-aliased disc; its quarters make corners
    int circle_size_ = 256;
    std::map<std::pair<int, int>, Bitmap*> shadows_;
    std::vector<SDL_Rect> clips_;
};

SDL_Color to_sdl(Color c, float alpha = 1);

}  // namespace engine::sdl
