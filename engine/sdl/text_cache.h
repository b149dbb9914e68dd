// Text rendering on SDL_ttf: two faces (regular and bold), word wrap over bold runs, and a cache
// of rendered texts so a text is drawn once and reused until it changes.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/ui.h"

typedef struct _TTF_Font TTF_Font;

namespace engine::sdl {

class Bitmap;
class Painter;

struct RenderedText {
    Bitmap* bitmap = nullptr;
    int width = 0;
    int height = 0;
};

class TextCache {
  public:
    explicit TextCache(Painter& painter);
    ~TextCache();
    TextCache(const TextCache&) = delete;
    TextCache& operator=(const TextCache&) = delete;

    bool ok() const { return ok_; }
    // The text rendered in white (tinted when drawn) at px pixels, wrapped at wrap_width pixels
    // (0: no wrap), lines aligned left (0), centred (1) or right (2). Valid until the next
    // end_frame() that evicts it.
    const RenderedText& get(const std::vector<TextRun>& runs, bool all_bold, int px, int wrap_width,
                            int halign);
    // Drops the texts that were not used for a while.
    void end_frame();
    std::size_t size() const { return entries_.size(); }

    static int line_height(int px) { return px * 13 / 10; }

  private:
    TTF_Font* font(int px, bool bold);
    struct Entry {
        RenderedText text;
        std::unique_ptr<Bitmap> bitmap;
        std::uint64_t last_used = 0;
    };
    Painter& painter_;
    bool ok_ = false;
    std::vector<unsigned char> regular_bytes_, bold_bytes_;
    std::map<std::pair<int, bool>, TTF_Font*> fonts_;
    std::unordered_map<std::string, Entry> entries_;
    std::uint64_t frame_ = 0;
};

}  // namespace engine::sdl
