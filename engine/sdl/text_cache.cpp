// Word wrap over bold runs, line composition into one texture, and the cache of rendered texts.
#include "engine/sdl/text_cache.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <fstream>
#include <iterator>

#include "engine/log.h"
#include "engine/sdl/assets.h"
#include "engine/sdl/painter.h"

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

struct Segment {
    std::string text;
    bool bold;
};
using Line = std::vector<Segment>;

// Words keep their trailing spaces so that measuring a line is measuring its pieces.
struct Word {
    std::string text;
    bool bold;
    // With empty text, this stands for a blank line.
    bool newline_before;
};

// Cuts runs after each group of spaces, at newlines and at run ends, since a word has one weight.
// "a b\n\nc" gives "a ", "b", an empty word and "c", the last two starting new lines.
std::vector<Word> split_words(const std::vector<TextRun>& runs, bool all_bold) {
    std::vector<Word> words;
    bool pending_newline = false;
    for (const TextRun& run : runs) {
        bool bold = all_bold || run.bold;
        std::string cur;
        auto flush = [&] {
            if (cur.empty())
                return;
            words.push_back({cur, bold, pending_newline});
            pending_newline = false;
            cur.clear();
        };
        for (std::size_t i = 0; i < run.text.size(); ++i) {
            char c = run.text[i];
            if (c == '\n') {
                flush();
                // A second newline in a row has no word to carry the first, so an empty one does.
                if (pending_newline)
                    words.push_back({"", bold, true});
                pending_newline = true;
            } else if (c == ' ') {
                cur += c;
                if (i + 1 < run.text.size() && run.text[i + 1] != ' ')
                    flush();
            } else {
                cur += c;
            }
        }
        flush();
    }
    // A newline at the very end still adds its empty line.
    if (pending_newline)
        words.push_back({"", false, true});
    return words;
}

int measure(TTF_Font* f, const std::string& s) {
    if (s.empty() || !f)
        return 0;
    int w = 0, h = 0;
    TTF_SizeUTF8(f, s.c_str(), &w, &h);
    return w;
}

std::string rstrip(std::string s) {
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s;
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
    // A height without a bitmap marks a text already laid out that has nothing to draw.
    if (e.text.bitmap || e.text.height > 0 || !ok_ || px <= 0)
        return e.text;

    // Greedy word wrap: a word goes on the next line when it would pass the wrap width.
    std::vector<Line> lines(1);
    std::vector<int> widths(1, 0);
    for (const Word& w : split_words(runs, all_bold)) {
        TTF_Font* f = font(px, w.bold);
        int ww = measure(f, w.text);
        int trimmed = measure(f, rstrip(w.text));
        // Trailing spaces may pass the edge: at wrap width 100, a line of 60 takes a word of 40
        // plus its space. A word too wide by itself stays whole on its own line.
        bool wrap = wrap_width > 0 && !lines.back().empty() && widths.back() + trimmed > wrap_width;
        if (w.newline_before || wrap) {
            lines.emplace_back();
            widths.push_back(0);
        }
        if (w.text.empty())
            continue;
        Line& line = lines.back();
        // Neighbours of one weight join into a single segment, rendered in one call.
        if (!line.empty() && line.back().bold == w.bold)
            line.back().text += w.text;
        else
            line.push_back({w.text, w.bold});
        widths.back() += ww;
    }
    int lh = line_height(px);
    int width = 0;
    std::vector<int> line_widths;
    for (Line& line : lines) {
        // Trailing spaces would shift centred and right-aligned lines.
        if (!line.empty())
            line.back().text = rstrip(line.back().text);
        int lw = 0;
        for (const Segment& s : line)
            lw += measure(font(px, s.bold), s.text);
        line_widths.push_back(lw);
        width = std::max(width, lw);
    }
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
        // In a text 200 wide, a line of 120 starts at 0, 40 or 80.
        int x = halign == 0   ? 0
                : halign == 1 ? (width - line_widths[i]) / 2
                              : width - line_widths[i];
        for (const Segment& s : lines[i]) {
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
            // The step is the measured width, as in line_widths, not the surface's width.
            x += measure(f, s.text);
            SDL_FreeSurface(seg);
        }
    }
    // The bitmap takes over the canvas, so it is not freed here.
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
