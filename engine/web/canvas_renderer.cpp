// The canvas renderer: images (colour, picture, fill, corners, shadow, ring, gradient), texts,
// videos, clipping masks and opacity groups, drawn in child order as on the desktop. A frame is
// first listed as commands; when the list is the last frame's, nothing is drawn.
#include "engine/web/canvas_renderer.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "engine/decor.h"
#include "engine/screen.h"
#include "engine/text_layout.h"
#include "engine/ui.h"
#include "engine/video.h"
#include "engine/web/bridge.h"
#include "engine/web/web_video.h"

namespace engine::web {
namespace {

enum Kind { kRounded, kShadow, kPicture, kText, kClipPush, kClipPop, kVideo };

std::uint32_t pack(Color c, float alpha = 1) {
    auto b = [](float v) {
        return static_cast<std::uint32_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255));
    };
    return (b(c.r) << 24) | (b(c.g) << 16) | (b(c.b) << 8) | b(c.a * alpha);
}

Color times(Color a, Color b) {
    return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a};
}

// Laid-out texts, kept while they are drawn.
struct LaidOut {
    std::vector<TextLine> lines;
    int width = 0;
    std::uint64_t last_used = 0;
};

std::unordered_map<std::string, LaidOut>& layouts() {
    static std::unordered_map<std::string, LaidOut> m;
    return m;
}

}  // namespace

CanvasRenderer::CanvasRenderer() = default;

CanvasRenderer::~CanvasRenderer() {
    for (auto& [id, e] : pictures_)
        dv_picture_release(static_cast<double>(id));
}

void CanvasRenderer::measure() {
    dv_canvas_size(&view_.css_width, &view_.css_height, &view_.ratio);
    const float w = view_.css_width * view_.ratio, h = view_.css_height * view_.ratio;
    view_.scale = std::min(w / kCanvasWidth, h / kCanvasHeight);
    view_.x0 = (w - kCanvasWidth * view_.scale) * 0.5f;
    view_.y0 = (h - kCanvasHeight * view_.scale) * 0.5f;
}

Rect CanvasRenderer::to_pixels(const Rect& r) const {
    return {view_.x0 + r.x * view_.scale, view_.y0 + r.y * view_.scale, r.w * view_.scale,
            r.h * view_.scale};
}

void CanvasRenderer::render(Engine& engine) {
    ++frame_;
    measure();
    engine.screen().width = static_cast<int>(std::lround(view_.css_width * view_.ratio));
    engine.screen().height = static_cast<int>(std::lround(view_.css_height * view_.ratio));
    // Texts measured before the web font arrived are laid out again with it.
    if (!fonts_ready_ && dv_fonts_ready()) {
        fonts_ready_ = true;
        layouts().clear();
        last_.clear();
    }
    commands_.clear();
    pending_ = 0;
    // The canvas's size goes into the list, so a resized page is drawn again.
    commands_.push_back(
        {kClipPush,
         {view_.x0, view_.y0, kCanvasWidth * view_.scale, kCanvasHeight * view_.scale,
          view_.css_width, view_.css_height, view_.ratio, 0},
         {0, 0},
         0,
         {}});
    for (Object* root : engine.roots())
        walk(root, 1, 1);
    commands_.push_back({kClipPop, {}, {0, 0}, 0, {}});
    evict();
    if (commands_ == last_) {
        ++unchanged_;
        return;
    }
    ++drawn_;
    // The letterbox is black; the canvas's own background is the game's dark blue.
    dv_begin_frame(0, 0, 0);
    for (const Command& c : commands_)
        play(c);
    last_.swap(commands_);
}

void CanvasRenderer::play(const Command& c) {
    const float* f = c.f;
    switch (c.kind) {
        case kClipPush:
            dv_clip_push(f[0], f[1], f[2], f[3]);
            if (c.id == 0 && f[6] > 0)  // the frame's own clip: the background inside it
                dv_rounded(f[0], f[1], f[2], f[3], 0, 0x0F1B2DFF, 0x0F1B2DFF, 0, 1);
            break;
        case kClipPop:
            dv_clip_pop();
            break;
        case kRounded:
            dv_rounded(f[0], f[1], f[2], f[3], f[4], c.c[0], c.c[1], static_cast<int>(f[5]), f[6]);
            break;
        case kShadow:
            dv_shadow(f[0], f[1], f[2], f[3], f[4], f[5], c.c[0]);
            break;
        case kPicture:
            dv_picture_draw(c.id, f[0], f[1], f[2], f[3], c.c[0], static_cast<int>(f[4]), f[5]);
            break;
        case kText:
            dv_text(c.text.c_str(), static_cast<int>(f[3]), static_cast<int>(f[2]), f[0], f[1],
                    c.c[0]);
            break;
        case kVideo:
            dv_video_draw(static_cast<int>(c.id), f[0], f[1], f[2], f[3], f[4]);
            break;
    }
}

void CanvasRenderer::walk(Object* o, float alpha, float scale) {
    if (o->is_destroyed() || !o->active_in_hierarchy())
        return;
    if (auto* g = o->get<OpacityGroup>(); g && g->enabled())
        alpha *= g->alpha;
    if (alpha <= 0.002f)
        return;
    scale *= o->rect().scale;
    auto* mask = o->get<RectMask>();
    const bool clipped = mask && mask->enabled();
    if (clipped) {
        Rect r = to_pixels(o->canvas_rect());
        commands_.push_back({kClipPush, {r.x, r.y, r.w, r.h, 0, 0, 0, 0}, {0, 0}, 1, {}});
    }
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
    for (Object* c : o->children())
        walk(c, alpha, scale);
    if (clipped)
        commands_.push_back({kClipPop, {}, {0, 0}, 0, {}});
}

CanvasRenderer::PictureEntry* CanvasRenderer::picture(const std::shared_ptr<const Picture>& p) {
    auto [it, fresh] = pictures_.try_emplace(p->id);
    PictureEntry& e = it->second;
    const double id = static_cast<double>(p->id);
    if (fresh) {
        e.picture = p;
        if (p->encoded && !p->encoded->empty())
            dv_picture_bytes(id, p->encoded->data(), static_cast<int>(p->encoded->size()));
        else if (!p->asset.empty())
            dv_picture_asset(id, p->asset.c_str());
        else
            e.state = -1;
        // Pictures of plain pixels (the placeholder) are drawn as their average colour: the
        // browser needs encoded bytes to decode.
        if (e.state == -1 && !p->rgba.empty())
            e.state = -2;
    }
    e.last_used = frame_;
    if (e.state == 0)
        e.state = dv_picture_state(id, &e.width, &e.height);
    return &e;
}

void CanvasRenderer::draw_image(Object* o, const Image& img, float alpha) {
    const Rect cr = o->canvas_rect();
    if (cr.w <= 0 || cr.h <= 0)
        return;
    const Rect rc = to_pixels(cr);
    const float radius = img.corner_radius * (cr.w / std::max(1.0f, o->size().x)) * view_.scale;
    const Color c{img.color.r, img.color.g, img.color.b, img.color.a * alpha};
    const float method = static_cast<float>(img.fill_method);
    const float amount = img.fill_method == FillMethod::None ? 1 : img.fill_amount;
    if (auto* sh = o->get<Shadow>(); sh && sh->enabled()) {
        const float s = view_.scale;
        commands_.push_back(
            {kShadow,
             {rc.x + (sh->offset.x - sh->spread) * s, rc.y + (sh->offset.y - sh->spread) * s,
              rc.w + 2 * sh->spread * s, rc.h + 2 * sh->spread * s, radius + sh->spread * s,
              sh->blur * s, 0, 0},
             {pack(sh->color, alpha), 0},
             0,
             {}});
    }
    if (auto* ol = o->get<Outline>(); ol && ol->enabled()) {
        const float w = ol->width * view_.scale;
        const std::uint32_t col = pack(ol->color, alpha);
        commands_.push_back({kRounded,
                             {rc.x - w, rc.y - w, rc.w + 2 * w, rc.h + 2 * w, radius + w, 0, 1, 0},
                             {col, col},
                             0,
                             {}});
    }
    if (img.picture) {
        const std::uint32_t tint = pack(c);
        if ((tint & 255) == 0)
            return;
        PictureEntry* e = picture(img.picture);
        if (e->state == -2) {
            const auto& px = img.picture->rgba;
            Color avg = Color::rgba8(px[0], px[1], px[2], px[3]);
            const std::uint32_t col = pack(times(avg, c));
            commands_.push_back(
                {kRounded, {rc.x, rc.y, rc.w, rc.h, radius, method, amount, 0}, {col, col}, 0, {}});
            return;
        }
        if (e->state == 0)
            ++pending_;
        if (e->state != 1)
            return;
        Rect d = rc;
        if (img.preserve_aspect && e->width > 0 && e->height > 0) {
            const float s = std::min(rc.w / e->width, rc.h / e->height);
            d = {rc.x + (rc.w - e->width * s) * 0.5f, rc.y + (rc.h - e->height * s) * 0.5f,
                 e->width * s, e->height * s};
        }
        commands_.push_back({kPicture,
                             {d.x, d.y, d.w, d.h, method, amount, 0, 0},
                             {tint, 0},
                             static_cast<double>(img.picture->id),
                             {}});
        return;
    }
    Color top = c, bottom = c;
    if (auto* g = o->get<Gradient>(); g && g->enabled()) {
        top = times(g->top, c);
        bottom = times(g->bottom, c);
    }
    const std::uint32_t t = pack(top), b = pack(bottom);
    if ((t & 255) == 0 && (b & 255) == 0)
        return;
    commands_.push_back(
        {kRounded, {rc.x, rc.y, rc.w, rc.h, radius, method, amount, 0}, {t, b}, 0, {}});
}

void CanvasRenderer::draw_text(Object* o, const Text& txt, float alpha, float scale) {
    if (txt.runs().empty())
        return;
    const std::uint32_t color = pack(txt.color, alpha);
    if ((color & 255) == 0)
        return;
    const Rect rc = to_pixels(o->canvas_rect());
    // As on the desktop: laid out at the whole pixel size it is drawn at.
    const float want = txt.font_size * scale * view_.scale;
    const int px = static_cast<int>(std::lround(want));
    if (px < 4)
        return;
    const float ratio = want / px;
    const int a = static_cast<int>(txt.align);
    const int col = a % 3, row = a / 3;
    const int wrap = txt.wrap ? static_cast<int>(rc.w / ratio) : 0;
    std::string key;
    for (const TextRun& r : txt.runs()) {
        key += r.bold ? '\x02' : '\x01';
        key += r.text;
    }
    key += '\x1f' + std::to_string(px) + ',' + (txt.bold ? '1' : '0') + ',' + std::to_string(wrap);
    LaidOut& l = layouts()[key];
    if (l.last_used == 0) {
        l.lines = layout_text(txt.runs(), txt.bold, wrap, [px](const std::string& s, bool bold) {
            return s.empty() ? 0 : dv_measure(s.c_str(), bold ? 1 : 0, px);
        });
        for (const TextLine& line : l.lines)
            l.width = std::max(l.width, line.width);
    }
    l.last_used = frame_;
    const float lh = static_cast<float>(px * 13 / 10) * ratio;
    const float w = l.width * ratio, h = lh * static_cast<float>(l.lines.size());
    const float x = col == 0 ? rc.x : col == 1 ? rc.x + (rc.w - w) * 0.5f : rc.x + rc.w - w;
    const float y = row == 0 ? rc.y : row == 1 ? rc.y + (rc.h - h) * 0.5f : rc.y + rc.h - h;
    const float drawn_px = px * ratio;
    for (std::size_t i = 0; i < l.lines.size(); ++i) {
        const TextLine& line = l.lines[i];
        float lx = x + (col == 0   ? 0
                        : col == 1 ? std::floor((l.width - line.width) / 2.0f) * ratio
                                   : (l.width - line.width) * ratio);
        const float ly = y + lh * (static_cast<float>(i) + 0.5f);
        for (const TextSegment& s : line.segments) {
            if (s.text.empty())
                continue;
            commands_.push_back({kText,
                                 {lx, ly, std::round(drawn_px), s.bold ? 1.0f : 0.0f, 0, 0, 0, 0},
                                 {color, 0},
                                 0,
                                 s.text});
            lx += dv_measure(s.text.c_str(), s.bold ? 1 : 0, px) * ratio;
        }
    }
}

void CanvasRenderer::draw_video(Object* o, const VideoPlayer& v, float alpha) {
    const auto* src = dynamic_cast<const WebVideo*>(v.source());
    if (!src)
        return;
    const float a = v.color.a * alpha;
    if (a <= 0)
        return;
    const Rect rc = to_pixels(o->canvas_rect());
    // The video's own clock goes into the command, so each new frame is drawn.
    commands_.push_back({kVideo,
                         {rc.x, rc.y, rc.w, rc.h, a, static_cast<float>(src->frame_serial()), 0, 0},
                         {0, 0},
                         static_cast<double>(src->handle()),
                         {}});
}

void CanvasRenderer::evict() {
    for (auto it = pictures_.begin(); it != pictures_.end();) {
        if (it->second.picture.expired() || frame_ - it->second.last_used > 600) {
            dv_picture_release(static_cast<double>(it->first));
            it = pictures_.erase(it);
        } else {
            ++it;
        }
    }
    if (frame_ % 60 == 0)
        std::erase_if(layouts(),
                      [&](const auto& kv) { return frame_ - kv.second.last_used > 120; });
}

}  // namespace engine::web
