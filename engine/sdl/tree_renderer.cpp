// The tree renderer: images (colour, picture, fill, corners, shadow, ring, gradient), texts,
// videos, clipping masks and opacity groups, drawn into the canvas in child order.
#include "engine/sdl/tree_renderer.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cmath>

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

void TreeRenderer::render(Engine& engine) {
    SDL_SetRenderTarget(r_, nullptr);
    SDL_RenderSetClipRect(r_, nullptr);
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(r_, &w, &h);
    float s = std::min(w / kCanvasWidth, h / kCanvasHeight);
    float x0 = (w - kCanvasWidth * s) * 0.5f, y0 = (h - kCanvasHeight * s) * 0.5f;
    SDL_Rect bounds{static_cast<int>(std::floor(x0)), static_cast<int>(std::floor(y0)), 0, 0};
    bounds.w = static_cast<int>(std::floor(x0 + kCanvasWidth * s)) - bounds.x;
    bounds.h = static_cast<int>(std::floor(y0 + kCanvasHeight * s)) - bounds.y;
    SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_NONE);
    if (bounds.w < w || bounds.h < h) {
        SDL_SetRenderDrawColor(r_, 0, 0, 0, 255);
        SDL_RenderClear(r_);
    }
    SDL_SetRenderDrawColor(r_, 0x0F, 0x1B, 0x2D, 255);
    SDL_RenderFillRect(r_, &bounds);
    SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_BLEND);
    painter_->set_view(s, x0, y0, bounds);
    draw_tree(engine);
    SDL_RenderSetClipRect(r_, nullptr);
    SDL_RenderPresent(r_);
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
    SDL_RenderSetClipRect(r_, nullptr);
    SDL_SetRenderTarget(r_, nullptr);
}

void TreeRenderer::draw_tree(Engine& engine) {
    const auto& roots = engine.roots();
    for (std::size_t i = 0; i < roots.size(); ++i)
        if (!hidden_by_later_sibling(roots, i))
            draw(roots[i], 1, 1);
    texts_->end_frame();
    painter_->end_frame();
    ++frames_;
    evict();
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
    for (const auto& b : o->behaviours()) {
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
    for (std::size_t i = 0; i < kids.size(); ++i)
        if (!hidden_by_later_sibling(kids, i))
            draw(kids[i], alpha, scale);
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
    it->second.last_used = frames_;
    return it->second.bitmap.get();
}

void TreeRenderer::draw_image(Object* o, const Image& img, float alpha) {
    Rect rc = o->canvas_rect();
    if (rc.w <= 0 || rc.h <= 0)
        return;
    float radius = img.corner_radius * (o->canvas_rect().w / std::max(1.0f, o->size().x));
    if (auto* sh = o->get<Shadow>(); sh && sh->enabled()) {
        Rect s{rc.x - sh->spread + sh->offset.x, rc.y - sh->spread + sh->offset.y,
               rc.w + 2 * sh->spread, rc.h + 2 * sh->spread};
        bool shows_centre = sh->spread > 0 || std::abs(sh->offset.y) > sh->blur ||
                            std::abs(sh->offset.x) > sh->blur || img.color.a < 0.99f;
        painter_->shadow(s, radius + sh->spread, sh->blur, with_alpha(sh->color, alpha),
                         shows_centre);
    }
    if (auto* ol = o->get<Outline>(); ol && ol->enabled()) {
        float w = ol->width;
        painter_->rounded({rc.x - w, rc.y - w, rc.w + 2 * w, rc.h + 2 * w}, radius + w,
                          with_alpha(ol->color, alpha));
    }
    Color c = with_alpha(img.color, alpha);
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
    VideoTex& t = videos_[v.id().index];
    t.last_used = frames_;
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
    Rect rc = o->canvas_rect();
    SDL_FRect d = painter_->to_pixels(SDL_FRect{rc.x, rc.y, rc.w, rc.h});
    SDL_SetTextureColorMod(t.texture, tc.r, tc.g, tc.b);
    SDL_SetTextureAlphaMod(t.texture, tc.a);
    SDL_RenderCopyF(r_, t.texture, nullptr, &d);
}

void TreeRenderer::evict() {
    // A picture nobody holds any more goes at once; one not drawn for ten seconds goes too (it is
    // made again from the picture when it shows).
    for (auto it = pictures_.begin(); it != pictures_.end();) {
        if (it->second.picture.expired() || frames_ - it->second.last_used > 600)
            it = pictures_.erase(it);
        else
            ++it;
    }
    // A video's frame texture lives only while the video is drawn.
    for (auto it = videos_.begin(); it != videos_.end();) {
        if (frames_ - it->second.last_used > 1) {
            SDL_DestroyTexture(it->second.texture);
            it = videos_.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace engine::sdl
