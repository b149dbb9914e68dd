// The tree renderer: images (colour, picture, fill, corners, shadow, ring, gradient), texts,
// videos, clipping masks and opacity groups, drawn into the canvas in child order.
#include "engine/sdl/tree_renderer.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cmath>
#include <utility>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "engine/decor.h"
#include "engine/log.h"
#include "engine/picture_decode.h"
#include "engine/screen.h"
#include "engine/sdl/assets.h"
#include "engine/sdl/painter.h"
#include "engine/sdl/text_cache.h"
#include "engine/ui.h"
#include "engine/video.h"

namespace engine::sdl {
namespace {

Color with_alpha(Color c, float a) {
    c.a *= a;
    return c;
}

Color times(Color a, Color b) {
    return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a};
}

// An opaque plain panel (no picture, no partial fill, full alpha) and its rectangle and corner
// radius, if the object draws one.
bool opaque_panel(const Object* o, Rect* rect, float* radius) {
    if (o->is_destroyed() || !o->active_in_hierarchy())
        return false;
    if (auto* g = o->get<OpacityGroup>(); g && g->enabled() && g->alpha < 1)
        return false;
    auto* img = o->get<Image>();
    if (!img || !img->enabled() || img->picture || img->color.a < 0.999f ||
        (img->fill_method != FillMethod::None && img->fill_amount < 1))
        return false;
    if (auto* gr = o->get<Gradient>();
        gr && gr->enabled() && (gr->top.a < 0.999f || gr->bottom.a < 0.999f))
        return false;
    *rect = o->canvas_rect();
    *radius = img->corner_radius;
    return true;
}

bool inside(const Rect& a, const Rect& b) {
    return a.x >= b.x && a.y >= b.y && a.x + a.w <= b.x + b.w && a.y + a.h <= b.y + b.h;
}

// Whether a later sibling's opaque panel hides the object entirely: its rectangle lies inside the
// panel's and its corners are no tighter. Stacks of cards and full-screen screens over the menu
// are the cases that matter: drawing what is hidden is most of a frame's cost in software.
bool same_rect(const Rect& a, const Rect& b) {
    return std::abs(a.x - b.x) < 0.5f && std::abs(a.y - b.y) < 0.5f && std::abs(a.w - b.w) < 0.5f &&
           std::abs(a.h - b.h) < 0.5f;
}

// The object that draws an object's panel: itself when it has an image, else its first active
// child with an image that fills it exactly (a card view whose face is its "Content").
const Object* panel_of(const Object* o) {
    if (o->get<Image>())
        return o;
    Rect r = o->canvas_rect();
    for (const Object* c : o->children())
        if (!c->is_destroyed() && c->active_self() && c->get<Image>())
            return same_rect(c->canvas_rect(), r) ? c : nullptr;
    return nullptr;
}

bool hidden_by_later_sibling(const std::vector<Object*>& siblings, std::size_t i) {
    const Object* o = siblings[i];
    Rect r = o->canvas_rect();
    float own_radius = 0;
    bool shadowed = false;
    if (const Object* p = panel_of(o)) {
        own_radius = p->get<Image>()->corner_radius;
        shadowed = p->get<Shadow>() != nullptr;
    }
    for (std::size_t j = i + 1; j < siblings.size(); ++j) {
        if (siblings[j]->is_destroyed() || !siblings[j]->active_in_hierarchy())
            continue;
        if (auto* g = siblings[j]->get<OpacityGroup>(); g && g->enabled() && g->alpha < 1)
            continue;
        const Object* p = panel_of(siblings[j]);
        Rect cover;
        float radius = 0;
        if (!p || !opaque_panel(p, &cover, &radius))
            continue;
        if (shadowed && !p->get<Shadow>())
            continue;
        if (inside(r, cover) && radius <= own_radius + 0.5f)
            return true;
    }
    return false;
}

}  // namespace

TreeRenderer::TreeRenderer(SDL_Renderer* r)
    : r_(r),
      painter_(std::make_unique<Painter>(r)),
      texts_(std::make_unique<TextCache>(*painter_)) {}

TreeRenderer::~TreeRenderer() {
    pictures_.clear();
    for (auto& [k, t] : videos_)
        SDL_DestroyTexture(t.texture);
}

namespace {

SDL_Rect bounding(const SDL_Rect& a, const SDL_Rect& b) {
    const int l = std::min(a.x, b.x), t = std::min(a.y, b.y);
    return {l, t, std::max(a.x + a.w, b.x + b.w) - l, std::max(a.y + a.h, b.y + b.h) - t};
}

double area(const SDL_Rect& r) {
    return static_cast<double>(r.w) * r.h;
}

// The target pixels where two frames' lists of commands differ, as a few rectangles: the areas
// of every command that changed, old and new, and from the first command one list has and the
// other lacks, all that follow in both. Rectangles that overlap, or lie so close that one
// rectangle round both costs little more, become one. Empty when nothing changed.
std::vector<SDL_Rect> damage_between(const std::vector<DrawMark>& was,
                                     const std::vector<DrawMark>& now) {
    std::vector<SDL_Rect> rects;
    auto add = [&](const DrawMark& m) {
        if (m.w <= 0 || m.h <= 0)
            return;
        // Whole pixels, and one more on each side for edges smoothed across a pixel.
        const int l = static_cast<int>(std::floor(m.x)) - 1;
        const int t = static_cast<int>(std::floor(m.y)) - 1;
        rects.push_back({l, t, static_cast<int>(std::ceil(m.x + m.w)) + 1 - l,
                         static_cast<int>(std::ceil(m.y + m.h)) + 1 - t});
    };
    const std::size_t n = std::min(was.size(), now.size());
    for (std::size_t i = 0; i < n; ++i)
        if (was[i].signature != now[i].signature) {
            add(was[i]);
            add(now[i]);
        }
    for (std::size_t i = n; i < was.size(); ++i)
        add(was[i]);
    for (std::size_t i = n; i < now.size(); ++i)
        add(now[i]);
    for (bool merged = true; merged;) {
        merged = false;
        for (std::size_t i = 0; i < rects.size() && !merged; ++i)
            for (std::size_t j = i + 1; j < rects.size() && !merged; ++j) {
                const SDL_Rect u = bounding(rects[i], rects[j]);
                if (area(u) <= area(rects[i]) + area(rects[j]) + 64.0 * 64.0) {
                    rects[i] = u;
                    rects.erase(rects.begin() + static_cast<std::ptrdiff_t>(j));
                    merged = true;
                }
            }
    }
    return rects;
}

}  // namespace

void TreeRenderer::render(Engine& engine) {
    SDL_SetRenderTarget(r_, nullptr);
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(r_, &w, &h);
    const bool shown = drawn_ && w == drawn_w_ && h == drawn_h_;
    std::vector<SDL_Rect> damage;
    if (shown) {
        // A signature pass first: walking the tree costs little beside blending its pixels, and
        // on a card table most frames change a clock and a highlight or nothing at all.
        painter_->signature().begin(false);
        draw_window(engine, w, h);
        const std::uint64_t signature = painter_->signature().end();
        if (signature == signature_) {
            ++unchanged_;
            end_frame(false);
            return;
        }
        damage = damage_between(marks_, painter_->signature().marks());
        // A change over most of the window, or in many places, is drawn whole; so is every
        // change on a renderer that swaps buffers, whose target holds no known frame after a
        // present (the software renderer draws into the window's own pixels, which stay).
        double damaged = 0;
        for (const SDL_Rect& r : damage)
            damaged += area(r);
        if (!painter_->software() || damage.size() > 4 ||
            damaged > 0.5 * static_cast<double>(w) * h)
            damage.clear();
    }
    // The frame that is drawn signs itself as it goes. With damage, the tree is drawn once for
    // each damaged rectangle, clipped to it, and the rest of the window keeps the last frame's
    // pixels.
    SDL_RenderSetClipRect(r_, nullptr);
    const std::size_t passes = std::max<std::size_t>(1, damage.size());
    for (std::size_t i = 0; i < passes; ++i) {
        painter_->signature().begin(true);
        painter_->signature().set_damage(damage.empty() ? nullptr : &damage[i]);
        draw_window(engine, w, h);
        signature_ = painter_->signature().end();
    }
    marks_ = painter_->signature().marks();
    SDL_RenderSetClipRect(r_, nullptr);
    end_frame();
    SDL_RenderPresent(r_);
    drawn_w_ = w;
    drawn_h_ = h;
    drawn_ = true;
    damage.empty() ? ++whole_ : ++partial_;
}

void TreeRenderer::draw_window(Engine& engine, int w, int h) {
    float s = std::min(w / kCanvasWidth, h / kCanvasHeight);
    float x0 = (w - kCanvasWidth * s) * 0.5f, y0 = (h - kCanvasHeight * s) * 0.5f;
    SDL_Rect bounds{static_cast<int>(std::floor(x0)), static_cast<int>(std::floor(y0)), 0, 0};
    bounds.w = static_cast<int>(std::floor(x0 + kCanvasWidth * s)) - bounds.x;
    bounds.h = static_cast<int>(std::floor(y0 + kCanvasHeight * s)) - bounds.y;
    if (!painter_->dry()) {
        SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_NONE);
        // The letterbox, on a frame drawn whole (a partial one leaves it as it is).
        if ((bounds.w < w || bounds.h < h) && !painter_->signature().damaged()) {
            SDL_SetRenderDrawColor(r_, 0, 0, 0, 255);
            SDL_RenderClear(r_);
        }
        SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_BLEND);
    }
    painter_->set_view(s, x0, y0, bounds);
    // The background, but not under a screen that covers the canvas.
    Rect core, best{0, 0, 0, 0};
    for (Object* root : engine.roots())
        if (opaque_core(root, 1, &core) && core.w * core.h > best.w * best.h)
            best = core;
    painter_->set_occluder(best.w > 0 ? &best : nullptr);
    painter_->rounded({0, 0, kCanvasWidth, kCanvasHeight}, 0, Color::rgba8(0x0F, 0x1B, 0x2D, 255));
    painter_->set_occluder(nullptr);
    draw_tree(engine);
}

void TreeRenderer::draw_canvas(Engine& engine, SDL_Texture* canvas) {
    SDL_SetRenderTarget(r_, canvas);
    SDL_RenderSetClipRect(r_, nullptr);
    SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(r_, 0x0F, 0x1B, 0x2D, 255);
    SDL_RenderClear(r_);
    painter_->set_view(1, 0, 0,
                       {0, 0, static_cast<int>(kCanvasWidth), static_cast<int>(kCanvasHeight)});
    draw_tree(engine);
    end_frame();
    SDL_RenderSetClipRect(r_, nullptr);
    SDL_SetRenderTarget(r_, nullptr);
    // The window's target was left for this one: the next frame there is drawn afresh.
    drawn_ = false;
}

void TreeRenderer::draw_tree(Engine& engine) {
    const auto& roots = engine.roots();
    for (std::size_t i = 0; i < roots.size(); ++i)
        if (!hidden_by_later_sibling(roots, i))
            draw(roots[i], 1, 1);
}

void TreeRenderer::end_frame(bool drawn) {
    texts_->end_frame();
    painter_->end_frame();
    if (drawn)
        ++frames_;
    ++ticks_;
    evict();
}

// The part of a later sibling's opaque panel that is surely painted: inside its rounded shape
// (inset by 0.3 of the corner radius) and clear of its smoothed edge.
bool TreeRenderer::opaque_core(Object* o, float alpha, Rect* core) const {
    if (o->is_destroyed() || !o->active_in_hierarchy() || alpha < 0.999f)
        return false;
    if (auto* g = o->get<OpacityGroup>(); g && g->enabled() && g->alpha < 0.999f)
        return false;
    const Object* p = panel_of(o);
    Rect rect;
    float radius = 0;
    if (!p || !opaque_panel(p, &rect, &radius))
        return false;
    radius *= rect.w / std::max(1.0f, p->size().x);
    float inset =
        std::min(radius, std::min(rect.w, rect.h) * 0.5f) * 0.3f + 2 + 1 / painter_->scale();
    *core = {rect.x + inset, rect.y + inset, rect.w - 2 * inset, rect.h - 2 * inset};
    return core->w > 0 && core->h > 0;
}

bool TreeRenderer::opaque_picture(Object* o, float alpha, Cover* cover) {
    if (o->is_destroyed() || !o->active_in_hierarchy())
        return false;
    if (auto* g = o->get<OpacityGroup>(); g && g->enabled())
        alpha *= g->alpha;
    auto* img = o->get<Image>();
    if (alpha < 0.999f || !img || !img->enabled() || !img->picture || img->preserve_aspect ||
        to_sdl(img->color, alpha).a != 255 ||
        (img->fill_method != FillMethod::None && img->fill_amount < 1))
        return false;
    Bitmap* b = picture_bitmap(img->picture);
    if (!b || !b->ok() || !b->opaque_runs())
        return false;
    cover->rect = o->canvas_rect();
    cover->bitmap = b;
    return cover->rect.w > 0 && cover->rect.h > 0;
}

// An object's own drawing (its image and text; its children are asked one by one) is hidden
// when its rectangle's four corners fall on opaque pixels of a cover whose opaque shape is
// convex along rows and columns. Objects that draw beyond their rectangle (a shadow, an outline)
// are never hidden this way.
bool TreeRenderer::covered(const Object* o) const {
    if (o->get<Shadow>() || o->get<Outline>() || o->get<VideoPlayer>())
        return false;
    Rect r = o->canvas_rect();
    for (const Cover& c : covers_) {
        if (!inside(r, c.rect))
            continue;
        int bw = c.bitmap->width(), bh = c.bitmap->height();
        auto opaque = [&](float x, float y) {
            int px = static_cast<int>(std::floor((x - c.rect.x) / c.rect.w * bw));
            int py = static_cast<int>(std::floor((y - c.rect.y) / c.rect.h * bh));
            return c.bitmap->opaque_at(std::max(px - 1, 0), std::max(py - 1, 0));
        };
        if (opaque(r.x, r.y) && opaque(r.x + r.w, r.y) && opaque(r.x, r.y + r.h) &&
            opaque(r.x + r.w, r.y + r.h))
            return true;
    }
    return false;
}

void TreeRenderer::draw(Object* o, float alpha, float scale) {
    if (o->is_destroyed() || !o->active_in_hierarchy())
        return;
    if (auto* g = o->get<OpacityGroup>(); g && g->enabled())
        alpha *= g->alpha;
    if (alpha <= 0.002f)
        return;
    scale *= o->rect().scale;
    auto* mask = o->get<RectMask>();
    bool clipped = mask && mask->enabled();
    if (clipped)
        painter_->push_clip(o->canvas_rect());
    bool hidden = !covers_.empty() && covered(o);
    // The panel drawn later that hides most of this object's own drawing, if any: one over it
    // from further up the tree, or one of its own children (a full-screen screen over a
    // background).
    const Rect* occluder = nullptr;
    Rect r = o->canvas_rect(), child_core;
    float best = 0;
    auto consider = [&](const Rect& c) {
        float w = std::min(r.x + r.w, c.x + c.w) - std::max(r.x, c.x);
        float h = std::min(r.y + r.h, c.y + c.h) - std::max(r.y, c.y);
        if (w > 0 && h > 0 && w * h > best) {
            best = w * h;
            occluder = &c;
        }
    };
    for (const Rect& c : occluders_)
        consider(c);
    Rect own_best;
    if (o->get<Image>())
        for (Object* c : o->children())
            if (opaque_core(c, alpha, &child_core)) {
                const Rect* before = occluder;
                consider(child_core);
                if (occluder != before) {
                    own_best = child_core;
                    occluder = &own_best;
                }
            }
    painter_->set_occluder(occluder);
    for (const auto& b : o->behaviours()) {
        if (hidden)
            break;
        if (b->is_destroyed() || !b->enabled())
            continue;
        if (auto* img = dynamic_cast<const Image*>(b.get()))
            draw_image(o, *img, alpha);
        else if (auto* txt = dynamic_cast<const Text*>(b.get()))
            draw_text(o, *txt, alpha, scale);
        else if (auto* vid = dynamic_cast<const VideoPlayer*>(b.get()))
            draw_video(o, *vid, alpha);
    }
    const auto& kids = o->children();
    for (std::size_t i = 0; i < kids.size(); ++i) {
        if (hidden_by_later_sibling(kids, i))
            continue;
        std::size_t mark = covers_.size(), occluder_mark = occluders_.size();
        Cover cover;
        Rect core;
        for (std::size_t j = i + 1; j < kids.size(); ++j) {
            if (opaque_picture(kids[j], alpha, &cover))
                covers_.push_back(cover);
            if (opaque_core(kids[j], alpha, &core))
                occluders_.push_back(core);
        }
        draw(kids[i], alpha, scale);
        covers_.resize(mark);
        occluders_.resize(occluder_mark);
    }
    painter_->set_occluder(nullptr);
    if (clipped)
        painter_->pop_clip();
}

Bitmap* TreeRenderer::picture_bitmap(const std::shared_ptr<const Picture>& p) {
    auto it = pictures_.find(p->id);
    if (it == pictures_.end()) {
        PictureEntry e;
        e.picture = p;
        SDL_Surface* s = nullptr;
        std::vector<std::uint8_t> decoded;
        const std::vector<std::uint8_t>* rgba = &p->rgba;
        // Pixels already handed to a renderer are decoded again from the picture's own bytes.
        if (rgba->empty() && p->encoded && decode_pixels(*p, decoded))
            rgba = &decoded;
        if (!rgba->empty() && p->width > 0 && p->height > 0 &&
            rgba->size() >= static_cast<std::size_t>(p->width) * p->height * 4) {
            SDL_Surface* view = SDL_CreateRGBSurfaceWithFormatFrom(
                const_cast<std::uint8_t*>(rgba->data()), p->width, p->height, 32, p->width * 4,
                SDL_PIXELFORMAT_RGBA32);
            if (view) {
                s = SDL_ConvertSurfaceFormat(view, SDL_PIXELFORMAT_ARGB8888, 0);
                SDL_FreeSurface(view);
            }
        } else if (!p->asset.empty()) {
            s = IMG_Load(asset_path(p->asset).c_str());
            if (!s)
                log_error("Picture " + p->asset + " could not be loaded: " + IMG_GetError());
        }
        if (s)
            e.bitmap = std::make_unique<Bitmap>(*painter_, s);
        // The bitmap holds the pixels now; the picture keeps only what it was decoded from.
        if (e.bitmap && e.bitmap->ok())
            p->release_pixels();
        it = pictures_.emplace(p->id, std::move(e)).first;
    }
    it->second.last_used = ticks_;
    return it->second.bitmap.get();
}

void TreeRenderer::draw_image(Object* o, const Image& img, float alpha) {
    Rect rc = o->canvas_rect();
    if (rc.w <= 0 || rc.h <= 0)
        return;
    float radius = img.corner_radius * (o->canvas_rect().w / std::max(1.0f, o->size().x));
    Color c = with_alpha(img.color, alpha);
    if (auto* sh = o->get<Shadow>(); sh && sh->enabled()) {
        Rect s{rc.x - sh->spread + sh->offset.x, rc.y - sh->spread + sh->offset.y,
               rc.w + 2 * sh->spread, rc.h + 2 * sh->spread};
        bool shows_centre = sh->spread > 0 || std::abs(sh->offset.y) > sh->blur ||
                            std::abs(sh->offset.x) > sh->blur || img.color.a < 0.99f;
        // An opaque panel paints over most of its own shadow: inside its rounded shape, a
        // rectangle inset by 0.3 of the corner radius (and a margin for the smoothed edge).
        bool opaque = !img.picture && to_sdl(c).a == 255 &&
                      (img.fill_method == FillMethod::None || img.fill_amount >= 1);
        if (auto* g = o->get<Gradient>(); opaque && g && g->enabled())
            opaque = to_sdl(times(g->top, c)).a == 255 && to_sdl(times(g->bottom, c)).a == 255;
        float inset = radius * 0.3f + 2 + 1 / painter_->scale();
        Rect core{rc.x + inset, rc.y + inset, rc.w - 2 * inset, rc.h - 2 * inset};
        painter_->shadow(s, radius + sh->spread, sh->blur, with_alpha(sh->color, alpha),
                         shows_centre, opaque && core.w > 0 && core.h > 0 ? &core : nullptr);
    }
    if (auto* ol = o->get<Outline>(); ol && ol->enabled()) {
        float w = ol->width;
        painter_->rounded({rc.x - w, rc.y - w, rc.w + 2 * w, rc.h + 2 * w}, radius + w,
                          with_alpha(ol->color, alpha));
    }
    if (img.picture) {
        // A picture fully faded out (a card's cover while the face shows) draws nothing.
        if (to_sdl(c).a == 0)
            return;
        Bitmap* t = picture_bitmap(img.picture);
        if (!t || !t->ok())
            return;
        int tw = t->width(), th = t->height();
        Rect d = rc;
        if (img.preserve_aspect && tw > 0 && th > 0) {
            float s = std::min(rc.w / tw, rc.h / th);
            d = {rc.x + (rc.w - tw * s) * 0.5f, rc.y + (rc.h - th * s) * 0.5f, tw * s, th * s};
        }
        painter_->bitmap(*t, d, c, img.fill_method, img.fill_amount);
        return;
    }
    Color top = c, bottom = c;
    if (auto* g = o->get<Gradient>(); g && g->enabled()) {
        top = times(g->top, c);
        bottom = times(g->bottom, c);
    }
    painter_->rounded_filled(rc, radius, top, bottom, img.fill_method, img.fill_amount);
}

void TreeRenderer::draw_text(Object* o, const Text& txt, float alpha, float scale) {
    if (txt.runs().empty())
        return;
    SDL_Color c = to_sdl(txt.color, alpha);
    if (c.a == 0)
        return;
    Rect rc = o->canvas_rect();
    // Texts are rendered at the pixel size they are drawn at, so they are copied, not scaled.
    float view = painter_->scale();
    float want = txt.font_size * scale * view;
    int px = static_cast<int>(std::lround(want));
    if (px < 4)
        return;
    float ratio = want / px;
    int a = static_cast<int>(txt.align);
    int col = a % 3, row = a / 3;
    int wrap = txt.wrap ? static_cast<int>(rc.w * view / ratio) : 0;
    const RenderedText& t = texts_->get(txt.runs(), txt.bold, px, wrap, col);
    if (!t.bitmap)
        return;
    float w = t.width * ratio, h = t.height * ratio;  // target pixels
    float cw = w / view, ch = h / view;               // canvas units
    float x = col == 0 ? rc.x : col == 1 ? rc.x + (rc.w - cw) * 0.5f : rc.x + rc.w - cw;
    float y = row == 0 ? rc.y : row == 1 ? rc.y + (rc.h - ch) * 0.5f : rc.y + rc.h - ch;
    SDL_FPoint at = painter_->identity() ? SDL_FPoint{std::round(x), std::round(y)}
                                         : painter_->to_pixels(x + 0.5f / view, y + 0.5f / view);
    painter_->bitmap_at_pixels(*t.bitmap, at, w, h, c);
}

void TreeRenderer::draw_video(Object* o, const VideoPlayer& v, float alpha) {
    const VideoSource* src = v.source();
    if (!src || !src->rgba() || src->width() <= 0)
        return;
    SDL_Color tc = to_sdl(v.color, alpha);
    if (tc.a == 0)
        return;
    Rect rc = o->canvas_rect();
    SDL_FRect d = painter_->to_pixels(SDL_FRect{rc.x, rc.y, rc.w, rc.h});
    if (painter_->signing()) {
        // The frame keeps the texture on the window whether or not it draws it again.
        if (auto kept = videos_.find(v.id().index); kept != videos_.end())
            kept->second.last_used = ticks_;
        painter_->open_mark(5);
        FrameSignature& sig = painter_->signature();
        sig.fold_word(v.id().index);
        sig.fold_word(src->frame_serial());
        sig.fold(d);
        sig.fold(tc);
        if (!sig.close(d))
            return;
    }
    VideoTex& t = videos_[v.id().index];
    t.last_used = ticks_;
    if (!t.texture || t.w != src->width() || t.h != src->height()) {
        SDL_DestroyTexture(t.texture);
        t.texture = SDL_CreateTexture(r_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STREAMING,
                                      src->width(), src->height());
        t.w = src->width();
        t.h = src->height();
        t.serial = 0;
        SDL_SetTextureScaleMode(t.texture, SDL_ScaleModeLinear);
    }
    if (!t.texture)
        return;
    if (t.serial != src->frame_serial()) {
        SDL_UpdateTexture(t.texture, nullptr, src->rgba(), src->width() * 4);
        t.serial = src->frame_serial();
    }
    SDL_SetTextureColorMod(t.texture, tc.r, tc.g, tc.b);
    SDL_SetTextureAlphaMod(t.texture, tc.a);
    SDL_RenderCopyF(r_, t.texture, nullptr, &d);
}

std::size_t TreeRenderer::picture_bytes() const {
    std::size_t n = 0;
    for (const auto& [id, entry] : pictures_)
        if (entry.bitmap)
            n += entry.bitmap->bytes();
    return n;
}

void TreeRenderer::evict() {
    // Pictures, texts and their textures leave freed blocks all through the heap (those under
    // malloc's mapping threshold); once a few megabytes have gone, the free pages go back to the
    // system, so that a screen left behind (a match, its result) costs nothing afterwards.
    released_ += painter_->take_released();
    if (released_ >= kTrimAfterBytes && ticks_ - trimmed_at_ >= kTrimEveryTicks) {
#if defined(__GLIBC__)
        malloc_trim(0);
#endif
        released_ = 0;
        trimmed_at_ = ticks_;
    }
    // A picture nobody holds any more goes at once; one not drawn for five seconds goes too (it
    // is made again from the picture when it shows: a card's picture decodes in 0.15 ms).
    for (auto it = pictures_.begin(); it != pictures_.end();) {
        if (it->second.picture.expired() || ticks_ - it->second.last_used > 300)
            it = pictures_.erase(it);
        else
            ++it;
    }
    // A video's frame texture lives only while the video is drawn.
    for (auto it = videos_.begin(); it != videos_.end();) {
        if (ticks_ - it->second.last_used > 1) {
            SDL_DestroyTexture(it->second.texture);
            it = videos_.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace engine::sdl
