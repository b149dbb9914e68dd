// Pixels the painter draws, with a cache of their textures at the pixel sizes they are drawn at.
#pragma once

#include <SDL.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <tuple>

namespace engine::sdl {

class Painter;

// An ARGB8888 surface and its textures at the pixel sizes it has been drawn at. The software
// renderer stretches a texture into a temporary surface on every scaled copy; a bitmap stretches
// once per size (with the same filter) and then only blends.
class Bitmap {
  public:
    // Takes ownership of the surface (converted to ARGB8888 when it is not already).
    Bitmap(Painter& painter, SDL_Surface* surface);
    ~Bitmap();
    Bitmap(const Bitmap&) = delete;
    Bitmap& operator=(const Bitmap&) = delete;

    bool ok() const { return w_ > 0 && h_ > 0 && (source_ || own_ || !sized_.empty()); }
    int width() const { return w_; }
    int height() const { return h_; }
    // Bytes held: the source pixels and every sized texture (the source counted once where it is
    // the own-size texture's pixels).
    std::size_t bytes() const;
    // Whether the fully opaque pixels form a shape that is convex along rows and columns (each
    // row's and each column's opaque pixels are one run), and so the rectangle between any four
    // opaque corners is opaque too. Worked out once, from the source pixels.
    bool opaque_runs() const;
    // Whether the pixel at (x, y) and its right and lower neighbours are fully opaque.
    bool opaque_at(int x, int y) const;
    // Told apart from every other bitmap ever made, so that a frame's signature never mistakes a
    // new bitmap at a freed one's address for the old one.
    std::uint64_t serial() const { return serial_; }
    // Whether the source pixels are kept and carry alpha (a tint can then be baked into them).
    bool source_has_alpha() const {
        return source_ && SDL_ISPIXELFORMAT_ALPHA(source_->format->format);
    }

    // The texture of the source rectangle at w x h pixels, made on first use; with a tint, its
    // pixels already multiplied by it.
    SDL_Texture* sized(const SDL_Rect& src, int w, int h, SDL_Color bake = {255, 255, 255, 255});
    // Marks the texture of sized() as used in this frame, if it has been made: a frame that keeps
    // it on the target without drawing it again (unchanged, or outside the damage) still shows it.
    void touch(const SDL_Rect& src, int w, int h, SDL_Color bake = {255, 255, 255, 255});
    // Frees the sized textures not drawn for a while (frame: the painter's frame count).
    void drop_unused(std::uint64_t frame);

  private:
    // Source rect, drawn size, and the tint baked into the pixels (0xFFFFFFFF: none).
    using Key = std::tuple<int, int, int, int, int, int, Uint32>;
    static Key key(const SDL_Rect& src, int w, int h, SDL_Color bake);
    SDL_Texture* own_texture();
    SDL_Texture* made_in_place(const SDL_Rect& src, int w, int h, SDL_Color bake);
    struct Sized {
        SDL_Texture* texture = nullptr;
        std::uint64_t last_used = 0;
        std::size_t bytes = 0;
        bool baked = false;
    };

    Painter& painter_;
    std::uint64_t serial_ = 0;
    // The source pixels: a surface of their own, or on the software renderer once the bitmap has
    // been drawn at its own size, a view of own_'s pixels.
    SDL_Surface* source_ = nullptr;
    SDL_Texture* own_ = nullptr;
    int w_ = 0, h_ = 0;
    static constexpr std::size_t kSizesKept = 3;
    std::map<Key, Sized> sized_;
    mutable int opaque_runs_ = -1;  // unknown until asked
};

}  // namespace engine::sdl
