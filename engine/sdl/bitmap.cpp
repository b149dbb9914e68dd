// A bitmap's pixels and its cache of sized textures: a stretch made once per size drawn, the few
// most recent sizes kept, and sizes not drawn for a while freed.
#include "engine/sdl/bitmap.h"

#include <algorithm>

#include "engine/sdl/painter.h"

namespace engine::sdl {
namespace {

// Multiplies every pixel by the tint, as SDL's blitter does with a texture's colour and alpha mod.
void bake_tint(SDL_Surface* s, SDL_Color c) {
    for (int y = 0; y < s->h; ++y) {
        auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + y * s->pitch);
        for (int x = 0; x < s->w; ++x) {
            Uint32 p = row[x];
            Uint32 a = ((p >> 24) * c.a) / 255, r = (((p >> 16) & 0xFF) * c.r) / 255;
            Uint32 g = (((p >> 8) & 0xFF) * c.g) / 255, b = ((p & 0xFF) * c.b) / 255;
            row[x] = (a << 24) | (r << 16) | (g << 8) | b;
        }
    }
}

}  // namespace

Bitmap::Bitmap(Painter& painter, SDL_Surface* surface) : painter_(painter) {
    static std::uint64_t serials = 0;
    serial_ = ++serials;
    painter_.bitmaps_.insert(this);
    if (!surface)
        return;
    // The format SDL would give the texture made from this surface: with alpha when the surface
    // has any, so blending takes the same path as a texture made from it directly.
    bool alpha = SDL_ISPIXELFORMAT_ALPHA(surface->format->format) || SDL_HasColorKey(surface);
    Uint32 want = alpha ? SDL_PIXELFORMAT_ARGB8888 : SDL_PIXELFORMAT_RGB888;
    if (surface->format->format == want) {
        source_ = surface;
    } else {
        source_ = SDL_ConvertSurfaceFormat(surface, want, 0);
        SDL_FreeSurface(surface);
    }
    if (!source_)
        return;
    w_ = source_->w;
    h_ = source_->h;
    SDL_SetSurfaceBlendMode(source_, SDL_BLENDMODE_NONE);
}

Bitmap::~Bitmap() {
    painter_.released_ += bytes();
    for (auto& [k, s] : sized_)
        SDL_DestroyTexture(s.texture);
    // A source that reads the own texture's pixels goes first; it does not free them.
    SDL_FreeSurface(source_);
    SDL_DestroyTexture(own_);
    painter_.bitmaps_.erase(this);
}

std::size_t Bitmap::bytes() const {
    std::size_t n = source_ ? static_cast<std::size_t>(source_->pitch) * source_->h : 0;
    for (const auto& [k, s] : sized_)
        n += s.bytes;
    return n;
}

bool Bitmap::opaque_runs() const {
    if (opaque_runs_ >= 0)
        return opaque_runs_ == 1;
    opaque_runs_ = 0;
    if (!source_ || SDL_MUSTLOCK(source_))
        return false;
    if (!SDL_ISPIXELFORMAT_ALPHA(source_->format->format)) {
        opaque_runs_ = 1;
        return true;
    }
    auto alpha = [this](int x, int y) {
        const auto* row = static_cast<const Uint8*>(source_->pixels) + y * source_->pitch;
        return reinterpret_cast<const Uint32*>(row)[x] >> 24;
    };
    auto one_run = [](int n, const auto& opaque) {
        int runs = 0;
        bool in = false;
        for (int i = 0; i < n; ++i) {
            bool o = opaque(i);
            runs += o && !in;
            in = o;
        }
        return runs <= 1;
    };
    for (int y = 0; y < h_; ++y)
        if (!one_run(w_, [&](int x) { return alpha(x, y) == 255; }))
            return false;
    for (int x = 0; x < w_; ++x)
        if (!one_run(h_, [&](int y) { return alpha(x, y) == 255; }))
            return false;
    opaque_runs_ = 1;
    return true;
}

bool Bitmap::opaque_at(int x, int y) const {
    if (!source_ || x < 0 || y < 0 || x >= w_ || y >= h_)
        return false;
    if (!SDL_ISPIXELFORMAT_ALPHA(source_->format->format))
        return true;
    for (int dy = 0; dy < 2; ++dy)
        for (int dx = 0; dx < 2; ++dx) {
            int px = std::min(x + dx, w_ - 1), py = std::min(y + dy, h_ - 1);
            const auto* row = static_cast<const Uint8*>(source_->pixels) + py * source_->pitch;
            if ((reinterpret_cast<const Uint32*>(row)[px] >> 24) != 255)
                return false;
        }
    return true;
}

Bitmap::Key Bitmap::key(const SDL_Rect& src, int w, int h, SDL_Color bake) {
    Uint32 tint = (Uint32(bake.r) << 24) | (Uint32(bake.g) << 16) | (Uint32(bake.b) << 8) | bake.a;
    return {src.x, src.y, src.w, src.h, w, h, tint};
}

void Bitmap::touch(const SDL_Rect& src, int w, int h, SDL_Color bake) {
    if (auto it = sized_.find(key(src, w, h, bake)); it != sized_.end())
        it->second.last_used = painter_.frame();
}

// On the software renderer a texture is a surface in main memory: the texture of the whole
// bitmap at its own size becomes the one copy of its pixels, and the source reads them from it.
SDL_Texture* Bitmap::own_texture() {
    if (own_ || !source_)
        return own_;
    SDL_Texture* t = SDL_CreateTexture(painter_.renderer(), source_->format->format,
                                       SDL_TEXTUREACCESS_STREAMING, w_, h_);
    void* pixels = nullptr;
    int pitch = 0;
    SDL_Surface* view = nullptr;
    if (t && SDL_UpdateTexture(t, nullptr, source_->pixels, source_->pitch) == 0 &&
        SDL_LockTexture(t, nullptr, &pixels, &pitch) == 0) {
        // The software renderer hands out the texture's own pixels, which stay where they are.
        SDL_UnlockTexture(t);
        view =
            SDL_CreateRGBSurfaceWithFormatFrom(pixels, w_, h_, 32, pitch, source_->format->format);
    }
    if (!view) {
        SDL_DestroyTexture(t);
        return nullptr;
    }
    SDL_SetSurfaceBlendMode(view, SDL_BLENDMODE_NONE);
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
    SDL_FreeSurface(source_);
    source_ = view;
    own_ = t;
    return own_;
}

// On the software renderer a texture's pixels are main memory it hands out: the stretch (or the
// copy, to bake a tint) goes straight into them, with no surface of the size made and freed
// beside it. A card that grows or pulses asks for a new size every frame, and making and
// zeroing those blocks took a quarter of a frame.
SDL_Texture* Bitmap::made_in_place(const SDL_Rect& src, int w, int h, SDL_Color bake) {
    const Uint32 format = source_->format->format;
    SDL_Texture* t =
        SDL_CreateTexture(painter_.renderer(), format, SDL_TEXTUREACCESS_STREAMING, w, h);
    void* pixels = nullptr;
    int pitch = 0;
    if (!t || SDL_LockTexture(t, nullptr, &pixels, &pitch) != 0) {
        SDL_DestroyTexture(t);
        return nullptr;
    }
    SDL_Surface* view = SDL_CreateRGBSurfaceWithFormatFrom(pixels, w, h, 32, pitch, format);
    const bool whole = src.x == 0 && src.y == 0 && src.w == w_ && src.h == h_;
    const int r = !view ? -1
                  : (whole && w == w_ && h == h_)
                      ? SDL_BlitSurface(source_, nullptr, view, nullptr)
                      : SDL_SoftStretchLinear(source_, &src, view, nullptr);
    const bool tinted = bake.r != 255 || bake.g != 255 || bake.b != 255 || bake.a != 255;
    if (r == 0 && tinted)
        bake_tint(view, bake);
    SDL_FreeSurface(view);
    SDL_UnlockTexture(t);
    if (r != 0) {
        SDL_DestroyTexture(t);
        return nullptr;
    }
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
    return t;
}

SDL_Texture* Bitmap::sized(const SDL_Rect& src, int w, int h, SDL_Color bake) {
    const Key key = Bitmap::key(src, w, h, bake);
    const Uint32 tint = std::get<6>(key);
    const bool whole = src.x == 0 && src.y == 0 && src.w == w_ && src.h == h_;
    if (painter_.software() && whole && w == w_ && h == h_ && tint == 0xFFFFFFFFu) {
        if (SDL_Texture* t = own_texture())
            return t;
    }
    auto it = sized_.find(key);
    if (it == sized_.end()) {
        Sized s;
        if (source_ && painter_.software()) {
            s.texture = made_in_place(src, w, h, bake);
            s.bytes = static_cast<std::size_t>(w) * h * 4;
            s.baked = tint != 0xFFFFFFFFu;
        } else if (source_) {
            SDL_Surface* pixels = source_;
            if (tint != 0xFFFFFFFFu) {
                pixels = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, source_->format->format);
                int r = !pixels ? -1
                        : (whole && w == w_ && h == h_)
                            ? SDL_BlitSurface(source_, nullptr, pixels, nullptr)
                            : SDL_SoftStretchLinear(source_, &src, pixels, nullptr);
                if (pixels && r != 0) {
                    SDL_FreeSurface(pixels);
                    pixels = nullptr;
                }
                if (pixels)
                    bake_tint(pixels, bake);
                s.baked = true;
            } else if (!(whole && w == w_ && h == h_)) {
                // The same linear stretch SDL's software renderer makes on every scaled copy.
                pixels = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, source_->format->format);
                if (pixels && SDL_SoftStretchLinear(source_, &src, pixels, nullptr) != 0) {
                    SDL_FreeSurface(pixels);
                    pixels = nullptr;
                }
            }
            if (pixels) {
                s.texture = SDL_CreateTextureFromSurface(painter_.renderer(), pixels);
                s.bytes = static_cast<std::size_t>(w) * h * 4;
                if (pixels != source_)
                    SDL_FreeSurface(pixels);
            }
            if (s.texture) {
                SDL_SetTextureBlendMode(s.texture, SDL_BLENDMODE_BLEND);
                SDL_SetTextureScaleMode(s.texture, SDL_ScaleModeLinear);
            }
            // A renderer with its own texture memory scales for free: the texture is the only
            // copy it needs.
            if (!painter_.software() && s.texture) {
                SDL_FreeSurface(source_);
                source_ = nullptr;
            }
        }
        it = sized_.emplace(key, s).first;
        // An animation asks for a new size every frame, each drawn once: a bitmap keeps every
        // size drawn in this frame and otherwise only its few most recent ones, so a moving card
        // holds a handful of textures rather than a second's worth of them. (Without the source,
        // the one texture made from it is the only copy and stays.)
        while (source_ && sized_.size() > kSizesKept) {
            auto oldest = sized_.end();
            for (auto o = sized_.begin(); o != sized_.end(); ++o)
                if (o != it && o->second.last_used != painter_.frame() &&
                    (oldest == sized_.end() || o->second.last_used < oldest->second.last_used))
                    oldest = o;
            if (oldest == sized_.end())
                break;
            painter_.released_ += oldest->second.bytes;
            SDL_DestroyTexture(oldest->second.texture);
            sized_.erase(oldest);
        }
    }
    it->second.last_used = painter_.frame();
    return it->second.texture;
}

void Bitmap::drop_unused(std::uint64_t frame) {
    for (auto it = sized_.begin(); it != sized_.end();) {
        // The whole bitmap at its own size stays while the source is gone (it is then the only
        // copy); sizes met during an animation go after a second.
        // A baked tint that has not been used for a few frames was a step of a fade.
        bool only_copy = !source_;
        std::uint64_t keep = it->second.baked ? 2 : 60;
        if (!only_copy && frame - it->second.last_used > keep) {
            painter_.released_ += it->second.bytes;
            SDL_DestroyTexture(it->second.texture);
            it = sized_.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace engine::sdl
