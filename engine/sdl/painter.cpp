// Rounded rectangles from disc quarters and gradient quads, 9-slice soft shadows, radial fills.
#include "engine/sdl/painter.h"

#include <algorithm>
#include <cmath>

namespace engine::sdl {
namespace {

// Draws filled shapes, images and soft shadows in canvas units through an SDL renderer. Shapes are
// broken down into solid fills and bitmap copies, apart from the radial fan, which goes out as
// triangles; the view set by set_view maps them to pixels and the clip stack narrows them. Between
// begin_signature and end_signature each such command is hashed into a mark before it draws, and
// is skipped on a dry run or outside the damage. A Bitmap holds its source pixels and a cache of
// textures and stays registered with its Painter, which ages the cache from end_frame, so a Bitmap
// must be destroyed before its Painter.
Uint8 to8(float v) {
    // Adding 0.5 before the cast rounds to nearest: 0.5 becomes 127.5 + 0.5 = 128. The clamp keeps
    // out-of-range input from wrapping in the byte.
    return static_cast<Uint8>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
}

SDL_Color mix(SDL_Color a, SDL_Color b, float t) {
    auto m = [t](Uint8 x, Uint8 y) {
        // The difference is taken as a float, so a falling channel works too: from 200 to 100 at t
        // = 0.25 gives 175.
        return static_cast<Uint8>(std::lround(x + (static_cast<float>(y) - x) * t));
    };
    return {m(a.r, b.r), m(a.g, b.g), m(a.b, b.b), m(a.a, b.a)};
}

// The mods stay on the texture until they are set again. Textures are cached and shared between
// draws, so each copy has to set them first.
void tint(SDL_Texture* t, SDL_Color c) {
    SDL_SetTextureColorMod(t, c.r, c.g, c.b);
    SDL_SetTextureAlphaMod(t, c.a);
}

SDL_FRect frect(float x, float y, float w, float h) {
    return {x, y, w, h};
}

}  // namespace

SDL_Color to_sdl(Color c, float alpha) {
    // The extra alpha scales the alpha channel alone; the colour is not premultiplied.
    return {to8(c.r), to8(c.g), to8(c.b), to8(c.a * alpha)};
}

Painter::Painter(SDL_Renderer* r) : r_(r) {
    SDL_RendererInfo info{};
    // If the query fails, software_ keeps its initial value.
    if (SDL_GetRendererInfo(r_, &info) == 0)
        software_ = (info.flags & SDL_RENDERER_SOFTWARE) != 0;
    int n = circle_size_;
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, n, n, 32, SDL_PIXELFORMAT_ARGB8888);
    if (s) {
        float rad = n * 0.5f;
        auto* px = static_cast<Uint32*>(s->pixels);
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                float dx = x + 0.5f - rad, dy = y + 0.5f - rad;
                // Coverage falls from 1 to 0 over one pixel across the rim: a pixel centre exactly
                // on the radius gets 0.5, half a pixel further in gets 1, half a pixel further out
                // gets 0. The disc is white, so a tint gives it any colour.
                float a = std::clamp(rad - std::sqrt(dx * dx + dy * dy) + 0.5f, 0.0f, 1.0f);
                px[y * (s->pitch / 4) + x] = (static_cast<Uint32>(a * 255) << 24) | 0xFFFFFFu;
            }
        circle_ = new Bitmap(*this, s);
    }
}

Painter::~Painter() {
    // These bitmaps remove themselves from bitmaps_ as they are deleted, so it must happen here,
    // while that member is still alive. A shadow entry may be null, which delete accepts.
    delete circle_;
    for (auto& [k, b] : shadows_)
        delete b;
}

// Starts a new view with an empty clip stack, so it must not be called between a push_clip and its
// pop_clip.
void Painter::set_view(float scale, float x0, float y0, SDL_Rect bounds) {
    scale_ = scale;
    x0_ = x0;
    y0_ = y0;
    // In the identity view coordinates pass through unrounded and the bounds are ignored.
    identity_ = scale == 1 && x0 == 0 && y0 == 0;
    bounds_ = bounds;
    clips_.clear();
    apply_clip();
}

SDL_FPoint Painter::to_pixels(float x, float y) const {
    if (identity_)
        return {x, y};
    return {std::floor(x * scale_ + x0_), std::floor(y * scale_ + y0_)};
}

// Both edges are mapped and rounded down, so rectangles that meet in canvas units meet in pixels.
SDL_FRect Painter::to_pixels(const SDL_FRect& r) const {
    if (identity_)
        return r;
    // At scale 1.5 with no offset, spans 0 to 3 and 3 to 6 become 0 to 4 and 4 to 9: the widths
    // differ, but the shared edge stays shared. Scaling the widths on their own could open a gap.
    SDL_FPoint a = to_pixels(r.x, r.y), b = to_pixels(r.x + r.w, r.y + r.h);
    return {a.x, a.y, b.x - a.x, b.y - a.y};
}

void Painter::end_frame() {
    // The counter is also the clock for last_used, so this must run once per drawn frame for the
    // texture ages to mean anything.
    ++frame_;
    if (frame_ % 30 == 0)
        for (Bitmap* b : bitmaps_)
            b->drop_unused(frame_);
}

void Painter::copy(Bitmap& b, const SDL_Rect& src, const SDL_FRect& d, SDL_Color c, bool bake) {
    if (c.a == 0 || !b.ok())
        return;  // blending nothing leaves every pixel as it was
    // The software renderer copies to whole pixels, rounding towards zero.
    int w = static_cast<int>(d.w), h = static_cast<int>(d.h);
    if (w <= 0 || h <= 0)
        return;
    // The texture the copy goes through: of the drawn size where the software renderer would
    // stretch on every copy, else the bitmap at its own size.
    SDL_Rect from = src;
    int tw = w, th = h;
    SDL_Color baked{255, 255, 255, 255};
    bool whole = false, bakes = false;
    bool white = c.r == 255 && c.g == 255 && c.b == 255 && c.a == 255;
    // Screenshots (the identity view) keep the blender's own rounding, pixel for pixel as the
    // canvas has always been drawn; the window frame takes the faster blend (within a few levels
    // on smoothed edges).
    if (software_ && bake && !identity_ && !white && b.source_has_alpha()) {
        baked = c;
        bakes = true;
    } else if (!software_ || (src.w == w && src.h == h)) {
        from = {0, 0, b.width(), b.height()};
        tw = b.width();
        th = b.height();
        whole = true;
    }
    if (signature_.active()) {
        open_mark(1);
        signature_.fold_word(b.serial());
        signature_.fold(SDL_FRect{static_cast<float>(src.x), static_cast<float>(src.y),
                                  static_cast<float>(src.w), static_cast<float>(src.h)});
        signature_.fold(d);
        signature_.fold(c);
        signature_.fold_word(bake);
        fold_occluder();
        if (!signature_.close(d)) {
            b.touch(from, tw, th, baked);
            return;
        }
    }
    SDL_Texture* t = b.sized(from, tw, th, baked);
    if (!t)
        return;
    tint(t, bakes ? SDL_Color{255, 255, 255, 255} : c);
    SDL_RenderCopyF(r_, t, whole ? &src : nullptr, &d);
}

// An opaque fill skips blending, which is most of the cost of a large fill in software.
void Painter::fill(const SDL_FRect& d, SDL_Color c) {
    if (signature_.active()) {
        open_mark(2);
        signature_.fold(d);
        signature_.fold(c);
        fold_occluder();
        if (!signature_.close(identity_ ? d : to_pixels(d)))
            return;
    }
    SDL_SetRenderDrawBlendMode(r_, c.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(r_, c.r, c.g, c.b, c.a);
    SDL_FRect p = to_pixels(d);
    if (!identity_ && (p.w <= 0 || p.h <= 0))
        return;
    if (occluded_)
        around(d, occluder_, [&] { SDL_RenderFillRectF(r_, &p); });
    else
        SDL_RenderFillRectF(r_, &p);
}

void Painter::quad(float x0, float y0, float x1, float y1, SDL_Color top, SDL_Color bottom) {
    if (x1 <= x0 || y1 <= y0)
        return;
    SDL_FRect d = frect(x0, y0, x1 - x0, y1 - y0);
    if (top.r == bottom.r && top.g == bottom.g && top.b == bottom.b && top.a == bottom.a) {
        fill(d, top);
        return;
    }
    // A gradient as horizontal bands of solid colour, one per step of the largest channel
    // difference: solid fills are the fast path of every renderer (a stretched, filtered strip
    // costs a destination-sized temporary surface on the software renderer).
    int diff = std::max({std::abs(top.r - bottom.r), std::abs(top.g - bottom.g),
                         std::abs(top.b - bottom.b), std::abs(top.a - bottom.a)});
    // At most one band per two units of height: a height of 40 with a difference of 100 gives 20
    // bands, not 100. The inner max keeps the upper limit at 1 or more, as clamp requires.
    int bands = std::clamp(diff, 1, std::max(1, static_cast<int>((y1 - y0) / 2)));
    for (int i = 0; i < bands; ++i) {
        // Both edges come from the full height and are rounded alike, so one band ends where the
        // next begins. That avoids gaps, and also overlaps, which would show as darker lines in a
        // translucent gradient.
        float a0 = y0 + (y1 - y0) * i / bands, a1 = y0 + (y1 - y0) * (i + 1) / bands;
        // Each band takes the colour at its middle; with 20 bands the first uses t = 0.025.
        SDL_Color c = mix(top, bottom, (i + 0.5f) / bands);
        fill(frect(x0, std::round(a0), x1 - x0, std::round(a1) - std::round(a0)), c);
    }
}

void Painter::rounded(const Rect& rc, float radius, Color top, Color bottom) {
    SDL_Color ct = to_sdl(top), cb = to_sdl(bottom);
    if (ct.a == 0 && cb.a == 0)
        return;
    float x0 = std::round(rc.x), y0 = std::round(rc.y);
    float x1 = std::round(rc.x + rc.w), y1 = std::round(rc.y + rc.h);
    float w = x1 - x0, h = y1 - y0;
    if (w <= 0 || h <= 0)
        return;
    // Two corners must fit along the shorter side: a 100 by 30 panel asked for radius 20 gets 15.
    float rad = std::round(std::clamp(radius, 0.0f, std::min(w, h) * 0.5f));
    if (rad < 1 || !circle_) {
        quad(x0, y0, x1, y1, ct, cb);
        return;
    }
    // These are the gradient's colours where the corner rows end, so the three quads below
    // continue one another. With a height of 100 and a radius of 10 they lie at 0.1 and 0.9.
    SDL_Color ca = mix(ct, cb, rad / h), cbm = mix(ct, cb, 1 - rad / h);
    int half = circle_size_ / 2;
    SDL_Rect q[4] = {
        {0, 0, half, half}, {half, 0, half, half}, {0, half, half, half}, {half, half, half, half}};
    SDL_FRect d[4] = {frect(x0, y0, rad, rad), frect(x1 - rad, y0, rad, rad),
                      frect(x0, y1 - rad, rad, rad), frect(x1 - rad, y1 - rad, rad, rad)};
    for (int i = 0; i < 4; ++i)
        copy(*circle_, q[i], to_pixels(d[i]), i < 2 ? ct : cb, true);
    // Top strip between the corners, full-width middle, bottom strip. None of them overlaps a
    // corner, so a translucent panel is not blended twice.
    quad(x0 + rad, y0, x1 - rad, y0 + rad, ct, ca);
    quad(x0, y0 + rad, x1, y1 - rad, ca, cbm);
    quad(x0 + rad, y1 - rad, x1 - rad, y1, cbm, cb);
}

void Painter::rounded_filled(const Rect& rc, float radius, Color top, Color bottom, FillMethod m,
                             float amount) {
    amount = std::clamp(amount, 0.0f, 1.0f);
    if (m == FillMethod::None || amount >= 1) {
        rounded(rc, radius, top, bottom);
        return;
    }
    if (amount <= 0)
        return;
    if (m == FillMethod::Radial) {
        // The fan has one colour and reaches the rectangle's straight edges, so radius and bottom
        // play no part here.
        radial(nullptr, rc, top, amount);
        return;
    }
    // Clipping the full shape keeps its corners and gradient in place instead of squeezing them
    // into the filled part. A vertical fill grows from the bottom: a height of 100 at 0.25 shows
    // 75 to 100.
    push_clip(m == FillMethod::Horizontal
                  ? Rect{rc.x, rc.y, rc.w * amount, rc.h}
                  : Rect{rc.x, rc.y + rc.h * (1 - amount), rc.w, rc.h * amount});
    rounded(rc, radius, top, bottom);
    pop_clip();
}

void Painter::bitmap(Bitmap& b, const Rect& rc, Color c, FillMethod m, float amount) {
    int tw = b.width(), th = b.height();
    if (!b.ok() || tw <= 0 || th <= 0)
        return;
    amount = std::clamp(amount, 0.0f, 1.0f);
    if (m != FillMethod::None && amount <= 0)
        return;
    SDL_Color tc = to_sdl(c);
    if (tc.a == 0)
        return;
    // A complete radial fill goes on to the plain copy at the end.
    if (m == FillMethod::Radial && amount < 1) {
        radial(&b, rc, c, amount);
        return;
    }
    SDL_FRect d = frect(rc.x, rc.y, rc.w, rc.h);
    if (m == FillMethod::Horizontal && amount < 1) {
        // Source and target are cut by the same share, so the image is revealed rather than
        // squashed: 64 columns at 0.25 show the first 16.
        SDL_Rect s{0, 0, static_cast<int>(std::lround(tw * amount)), th};
        d.w *= amount;
        copy_visible(b, s, d, tc);
    } else if (m == FillMethod::Vertical && amount < 1) {
        // Keeps the lower part: with 80 rows at 0.25, rows 60 to 79 are drawn in the lowest
        // quarter of the target.
        int sh = static_cast<int>(std::lround(th * amount));
        SDL_Rect s{0, th - sh, tw, sh};
        d.y += d.h * (1 - amount);
        d.h *= amount;
        copy_visible(b, s, d, tc);
    } else {
        copy_visible(b, {0, 0, tw, th}, d, tc);
    }
}

void Painter::bitmap_at_pixels(Bitmap& b, SDL_FPoint at, float w, float h, SDL_Color tint) {
    // The position is in target pixels already, so neither the view mapping nor the occluder
    // applies.
    copy(b, {0, 0, b.width(), b.height()}, {at.x, at.y, w, h}, tint, true);
}

// A fan from the centre through points on the rectangle's edge, clockwise from the top; the
// rectangle's corners are among the points so the edge stays straight.
void Painter::radial(Bitmap* b, const Rect& rc, Color c, float amount) {
    const float kTau = 6.28318530718f;
    float hw = rc.w * 0.5f, hh = rc.h * 0.5f;
    Vec2 ctr = rc.center();
    float end = amount * kTau;
    // The fan's points lie on the rectangle's edge, which is straight between its corners: the
    // start, the corners passed and the end make the whole shape, a few triangles (the software
    // renderer walks each triangle's bounding box, so a fan of thin slivers cost most of a frame).
    std::vector<float> angles{0, end};
    for (float a : {std::atan2(hw, hh), kTau / 2 - std::atan2(hw, hh),
                    kTau / 2 + std::atan2(hw, hh), kTau - std::atan2(hw, hh)})
        if (a < end)
            angles.push_back(a);
    std::sort(angles.begin(), angles.end());
    SDL_Color col = to_sdl(c);
    std::vector<SDL_Vertex> v;
    SDL_FPoint pc = to_pixels(ctr.x, ctr.y);
    v.push_back({pc, col, {0.5f, 0.5f}});
    for (float a : angles) {
        float dx = std::sin(a), dy = -std::cos(a);
        float tx = std::abs(dx) > 1e-6f ? hw / std::abs(dx) : 1e9f;
        float ty = std::abs(dy) > 1e-6f ? hh / std::abs(dy) : 1e9f;
        float k = std::min(tx, ty);
        float px = dx * k, py = dy * k;
        SDL_FPoint pp = identity_
                            ? SDL_FPoint{ctr.x + px, ctr.y + py}
                            : SDL_FPoint{(ctr.x + px) * scale_ + x0_, (ctr.y + py) * scale_ + y0_};
        v.push_back({pp, col, {0.5f + px / rc.w, 0.5f + py / rc.h}});
    }
    std::vector<int> idx;
    for (std::size_t i = 1; i + 1 < v.size(); ++i) {
        idx.push_back(0);
        idx.push_back(static_cast<int>(i));
        idx.push_back(static_cast<int>(i + 1));
    }
    if (signature_.active()) {
        open_mark(3);
        signature_.fold_word(b ? b->serial() : 0);
        float x0 = v.front().position.x, y0 = v.front().position.y, x1 = x0, y1 = y0;
        for (const SDL_Vertex& p : v) {
            signature_.fold(p.position.x);
            signature_.fold(p.position.y);
            signature_.fold(p.color);
            signature_.fold(p.tex_coord.x);
            signature_.fold(p.tex_coord.y);
            x0 = std::min(x0, p.position.x);
            y0 = std::min(y0, p.position.y);
            x1 = std::max(x1, p.position.x);
            y1 = std::max(y1, p.position.y);
        }
        if (!signature_.close({x0, y0, x1 - x0 + 1, y1 - y0 + 1})) {
            if (b)
                b->touch({0, 0, b->width(), b->height()}, b->width(), b->height());
            return;
        }
    }
    SDL_Texture* t =
        b ? b->sized({0, 0, b->width(), b->height()}, b->width(), b->height()) : nullptr;
    if (b && !t)
        return;
    if (t)
        SDL_SetTextureColorMod(t, 255, 255, 255), SDL_SetTextureAlphaMod(t, 255);
    SDL_RenderGeometry(r_, t, v.data(), static_cast<int>(v.size()), idx.data(),
                       static_cast<int>(idx.size()));
}

Bitmap* Painter::shadow_bitmap(int radius, int blur) {
    auto key = std::make_pair(radius, blur);
    if (auto it = shadows_.find(key); it != shadows_.end())
        return it->second;
    // Each corner needs radius plus blur pixels, and two more in the middle are what shadow
    // stretches: radius 8 and blur 12 give k = 20 and n = 42.
    int k = radius + blur, n = 2 * k + 2;
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, n, n, 32, SDL_PIXELFORMAT_ARGB8888);
    Bitmap* bitmap = nullptr;
    if (s) {
        float half = n * 0.5f - blur;  // half size of the shape itself
        float sigma = std::max(1.0f, blur * 0.5f);
        auto* px = static_cast<Uint32*>(s->pixels);
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                // Distance to a rounded square's outline, negative inside, worked out in one
                // quadrant by symmetry.
                float qx = std::abs(x + 0.5f - n * 0.5f) - (half - radius);
                float qy = std::abs(y + 0.5f - n * 0.5f) - (half - radius);
                float ox = std::max(qx, 0.0f), oy = std::max(qy, 0.0f);
                float d = std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0f) - radius;
                // Alpha is one half on the outline and fades smoothly both ways. With blur 12,
                // sigma is 6, and at 12 pixels outside about 0.002 is left, which becomes 0 as a
                // byte.
                float a = 0.5f * std::erfc(d / sigma);
                px[y * (s->pitch / 4) + x] =
                    (static_cast<Uint32>(std::clamp(a, 0.0f, 1.0f) * 255) << 24) | 0xFFFFFFu;
            }
        bitmap = new Bitmap(*this, s);
    }
    // A null result is remembered too, so a failed surface is not attempted again.
    shadows_[key] = bitmap;
    return bitmap;
}

// What lies around the core is drawn through up to four clips (above, below, left, right) that
// share their edges, so no pixel is drawn twice; the core's edges are whole pixels.
template <class Draw>
void Painter::around(const SDL_FRect& d, const Rect& core, Draw draw) {
    float dx1 = d.x + d.w, dy1 = d.y + d.h;
    // The core is shrunk to whole units, 10.3 to 20.7 becoming 11 to 20, so nothing beyond its
    // real extent is left out.
    float cx0 = std::ceil(core.x), cy0 = std::ceil(core.y);
    float cx1 = std::floor(core.x + core.w), cy1 = std::floor(core.y + core.h);
    if (cx1 <= cx0 || cy1 <= cy0 || cx0 >= dx1 || cx1 <= d.x || cy0 >= dy1 || cy1 <= d.y) {
        draw();
        return;
    }
    // The core hides the whole target.
    if (cx0 <= d.x && cy0 <= d.y && cx1 >= dx1 && cy1 >= dy1)
        return;
    // The side pieces span just the rows shared with the core; the pieces above and below already
    // cover the full width.
    float my0 = std::max(d.y, cy0), my1 = std::min(dy1, cy1);
    Rect pieces[4] = {{d.x, d.y, d.w, cy0 - d.y},
                      {d.x, cy1, d.w, dy1 - cy1},
                      {d.x, my0, cx0 - d.x, my1 - my0},
                      {cx1, my0, dx1 - cx1, my1 - my0}};
    for (const Rect& piece : pieces) {
        if (piece.w <= 0 || piece.h <= 0)
            continue;
        push_clip(piece);
        // This can run up to four times for one target, so draw must do the same work each time
        // and leave the cutting to the clip.
        draw();
        pop_clip();
    }
}

void Painter::copy_around(Bitmap& b, const SDL_Rect& src, const SDL_FRect& d, SDL_Color tint,
                          const Rect& core) {
    // Mapped once from the full target, so each piece shows its part of the same stretched image.
    SDL_FRect px = to_pixels(d);
    around(d, core, [&] { copy(b, src, px, tint); });
}

void Painter::copy_visible(Bitmap& b, const SDL_Rect& src, const SDL_FRect& d, SDL_Color tint) {
    if (occluded_)
        copy_around(b, src, d, tint, occluder_);
    else
        copy(b, src, to_pixels(d), tint);
}

void Painter::set_occluder(const Rect* core) {
    // The rectangle is copied, so the caller's need not outlive the call. It applies to later
    // drawing until it is replaced or null is passed.
    occluded_ = core != nullptr;
    if (core)
        occluder_ = *core;
}

// Stretches the small shadow bitmap as nine parts around the rectangle: corners keep their size,
// sides stretch one way. Both core and the current occluder are left out when given.
void Painter::shadow(const Rect& rc, float radius, float blur, Color c, bool fill_centre,
                     const Rect* core) {
    int b = std::max(1, static_cast<int>(std::lround(blur)));
    int rad =
        std::max(0, static_cast<int>(std::lround(std::min(radius, std::min(rc.w, rc.h) * 0.5f))));
    Bitmap* t = shadow_bitmap(rad, b);
    SDL_Color tc = to_sdl(c);
    if (!t || tc.a == 0)
        return;
    // These must match the layout in shadow_bitmap, or the cuts below would miss its corners.
    int k = rad + b, n = 2 * k + 2;
    float dx = rc.x - b, dy = rc.y - b, dw = rc.w + 2 * b, dh = rc.h + 2 * b;
    // Limits the corners when rounding made the radius too large: a width of 9 gives radius 5, and
    // with blur 12 k is 17 but half the grown width is 16.5.
    float kc = std::min<float>(k, std::min(dw, dh) * 0.5f);
    int sx[4] = {0, k, k + 2, n};
    float ex[4] = {dx, dx + kc, dx + dw - kc, dx + dw};
    float ey[4] = {dy, dy + kc, dy + dh - kc, dy + dh};
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) {
            SDL_Rect s{sx[i], sx[j], sx[i + 1] - sx[i], sx[j + 1] - sx[j]};
            SDL_FRect d = frect(ex[i], ey[j], ex[i + 1] - ex[i], ey[j + 1] - ey[j]);
            // The centre lies under the panel that casts the shadow; leaving it out saves the
            // largest stretch.
            if (i == 1 && j == 1 && !fill_centre)
                continue;
            if (d.w <= 0 || d.h <= 0)
                continue;
            SDL_FRect px = to_pixels(d);
            auto draw = [&] { copy(*t, s, px, tc, true); };
            auto outside_occluder = [&] {
                if (occluded_)
                    around(d, occluder_, draw);
                else
                    draw();
            };
            // The two cutouts nest: the pieces left around core are split again around the
            // occluder, and the clip stack intersects them.
            if (core)
                around(d, *core, outside_occluder);
            else
                outside_occluder();
        }
}

void Painter::push_clip(const Rect& rc) {
    SDL_Rect c;
    if (identity_) {
        c = {static_cast<int>(std::floor(rc.x)), static_cast<int>(std::floor(rc.y)),
             static_cast<int>(std::ceil(rc.w)), static_cast<int>(std::ceil(rc.h))};
    } else {
        // Edges are mapped as for fills, so a clip and a fill of the same rectangle meet on the
        // same pixels.
        SDL_FPoint a = to_pixels(rc.x, rc.y), b = to_pixels(rc.x + rc.w, rc.y + rc.h);
        c = {static_cast<int>(a.x), static_cast<int>(a.y), static_cast<int>(b.x - a.x),
             static_cast<int>(b.y - a.y)};
    }
    // Intersecting with the clip below means a nested clip can shrink the area but not widen it.
    // An empty result is kept at zero size for apply_clip to handle.
    if (!clips_.empty()) {
        SDL_Rect out;
        if (!SDL_IntersectRect(&clips_.back(), &c, &out))
            out = {c.x, c.y, 0, 0};
        c = out;
    }
    clips_.push_back(c);
    apply_clip();
}

void Painter::pop_clip() {
    if (!clips_.empty())
        clips_.pop_back();
    apply_clip();
}

// The innermost clip, within the view's bounds when the view is not the whole target.
void Painter::apply_clip() {
    bool bounded = !identity_ && bounds_.w > 0 && bounds_.h > 0;
    SDL_Rect c{0, 0, 0, 0};
    const SDL_Rect* want = nullptr;
    if (!clips_.empty() || bounded) {
        c = clips_.empty() ? bounds_ : clips_.back();
        if (bounded && !clips_.empty()) {
            SDL_Rect out;
            if (!SDL_IntersectRect(&bounds_, &c, &out))
                out = {c.x, c.y, 0, 0};
            c = out;
        }
        // An empty clip: SDL treats a zero rectangle as no clip at all, so use a 1x1 spot off
        // the target instead.
        if (c.w <= 0 || c.h <= 0)
            c = {-10, -10, 1, 1};
        want = &c;
    }
    has_clip_ = want != nullptr;
    if (want)
        clip_ = *want;
    if (dry())
        return;
    if (signature_.active() && signature_.damaged()) {
        // Only the damage is drawn again: the clip is cut down to it.
        SDL_Rect cut = signature_.damage();
        if (want && !SDL_IntersectRect(want, &signature_.damage(), &cut))
            cut = {-10, -10, 1, 1};
        SDL_RenderSetClipRect(r_, &cut);
        return;
    }
    SDL_RenderSetClipRect(r_, want);
}

void Painter::open_mark(std::uint64_t kind) {
    signature_.open(kind);
    signature_.fold_word(has_clip_);
    if (has_clip_)
        signature_.fold(SDL_FRect{static_cast<float>(clip_.x), static_cast<float>(clip_.y),
                                  static_cast<float>(clip_.w), static_cast<float>(clip_.h)});
}

void Painter::fold_occluder() {
    signature_.fold_word(occluded_);
    if (occluded_)
        signature_.fold(SDL_FRect{occluder_.x, occluder_.y, occluder_.w, occluder_.h});
}

}  // namespace engine::sdl
