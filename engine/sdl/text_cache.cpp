// Word wrap over bold runs, line composition into one texture, and the cache of rendered texts.
#include "engine/sdl/text_cache.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <fstream>
#include <iterator>

#include "engine/log.h"
#include "engine/sdl/assets.h"
#include "engine/sdl/painter.h"
#include "engine/text_layout.h"

namespace engine::sdl {
namespace {

// Turns runs of text into one white bitmap per distinct text and layout, and returns the same
// result while it stays in use. On a miss, get() splits the runs into words, fills lines greedily,
// measures them again without trailing spaces and renders their segments onto one transparent
// surface. The font files are read once and opened per pixel size and weight. end_frame() advances
// the counter by which entries age, so it belongs once at the end of each frame.
std::vector<unsigned char> read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

int measure(TTF_Font* f, const std::string& s) {
    if (s.empty() || !f)
        return 0;
    int w = 0, h = 0;
    TTF_SizeUTF8(f, s.c_str(), &w, &h);
    return w;
}

}  // namespace

TextCache::TextCache(Painter& painter) : painter_(painter) {
    if (!TTF_WasInit() && TTF_Init() != 0) {
        log_error(std::string("SDL_ttf could not start: ") + TTF_GetError());
        return;
    }
    regular_bytes_ = read_file(asset_path("fonts/DejaVuSans.ttf"));
    bold_bytes_ = read_file(asset_path("fonts/DejaVuSans-Bold.ttf"));
    ok_ = !regular_bytes_.empty() && !bold_bytes_.empty();
    if (!ok_)
        log_error("The fonts in " + assets_dir() + "/fonts could not be read; texts stay empty");
}

TextCache::~TextCache() {
    // The cached bitmaps go first, then the fonts.
    entries_.clear();
    for (auto& [k, f] : fonts_)
        TTF_CloseFont(f);
}

TTF_Font* TextCache::font(int px, bool bold) {
    auto key = std::make_pair(px, bold);
    if (auto it = fonts_.find(key); it != fonts_.end())
        return it->second;
    auto& bytes = bold ? bold_bytes_ : regular_bytes_;
    TTF_Font* f = nullptr;
    // SDL reads the font from these bytes without copying them, so they must outlive it; the 1
    // lets SDL_ttf free the stream.
    if (!bytes.empty())
        f = TTF_OpenFontRW(SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size())), 1, px);
    if (f)
        TTF_SetFontHinting(f, TTF_HINTING_LIGHT);
    // A null font is remembered as well, so a failed size is not opened again.
    fonts_[key] = f;
    return f;
}

const RenderedText& TextCache::get(const std::vector<TextRun>& runs, bool all_bold, int px,
                                   int wrap_width, int halign) {
    std::string key;
    for (const TextRun& r : runs) {
        key += r.bold ? '\x02' : '\x01';
        key += r.text;
    }
    key += '\x1f' + std::to_string(px) + ',' + (all_bold ? '1' : '0') + ',' +
           std::to_string(wrap_width) + ',' + std::to_string(halign);
    Entry& e = entries_[key];
    e.last_used = frame_;
    if (e.text.bitmap || e.text.height > 0 || !ok_ || px <= 0)
        return e.text;

    const std::vector<TextLine> lines = layout_text(
        runs, all_bold, wrap_width,
        [&](const std::string& text, bool bold) { return measure(font(px, bold), text); });
    int lh = line_height(px);
    int width = 0;
    for (const TextLine& line : lines)
        width = std::max(width, line.width);
    int height = lh * static_cast<int>(lines.size());
    e.text.width = width;
    e.text.height = height;
    if (width <= 0)
        return e.text;
    SDL_Surface* canvas =
        SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!canvas)
        return e.text;
    SDL_FillRect(canvas, nullptr, 0);
    SDL_Color white{255, 255, 255, 255};
    for (std::size_t i = 0; i < lines.size(); ++i) {
        int x = halign == 0   ? 0
                : halign == 1 ? (width - lines[i].width) / 2
                              : width - lines[i].width;
        for (const TextSegment& s : lines[i].segments) {
            TTF_Font* f = font(px, s.bold);
            if (!f || s.text.empty())
                continue;
            SDL_Surface* seg = TTF_RenderUTF8_Blended(f, s.text.c_str(), white);
            if (!seg)
                continue;
            // Segments never overlap, so copying keeps the glyphs' own alpha (blending onto the
            // transparent canvas would darken their edges).
            SDL_SetSurfaceBlendMode(seg, SDL_BLENDMODE_NONE);
            SDL_Rect dst{x, static_cast<int>(i) * lh + (lh - seg->h) / 2, seg->w, seg->h};
            SDL_BlitSurface(seg, nullptr, canvas, &dst);
            x += measure(f, s.text);
            SDL_FreeSurface(seg);
        }
    }
    e.bitmap = std::make_unique<Bitmap>(painter_, canvas);
    e.text.bitmap = e.bitmap.get();
    return e.text;
}

void TextCache::end_frame() {
    ++frame_;
    for (auto it = entries_.begin(); it != entries_.end();) {
        // An entry last used in frame 10 is dropped when the counter reaches 131.
        if (frame_ - it->second.last_used > 120) {
            it = entries_.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace engine::sdl
