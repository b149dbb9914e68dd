// Draws the engine's object tree into the canvas texture in drawing order (child order).
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/engine.h"
#include "engine/sdl/draw_mark.h"

struct SDL_Renderer;
struct SDL_Texture;

namespace engine {
class Image;
class Text;
class VideoPlayer;
struct Picture;
}  // namespace engine

namespace engine::sdl {

class Bitmap;
class Painter;
class TextCache;

class TreeRenderer : public Renderer {
  public:
    explicit TreeRenderer(SDL_Renderer* r);
    ~TreeRenderer() override;

    // Draws the tree straight into the window at the window's resolution, the canvas letterboxed
    // in it, and presents the frame. A frame that would draw exactly what the last one drew is
    // neither drawn nor presented: the window still shows it.
    void render(Engine& engine) override;
    // The next render draws and presents whatever it finds (the window was exposed or resized,
    // or its pixels are about to be read).
    void invalidate() { drawn_ = false; }
    // Frames drawn and presented, of them those drawn again only where they changed, and frames
    // found unchanged and left as they were.
    std::uint64_t frames_drawn() const { return frames_; }
    std::uint64_t frames_partial() const { return partial_; }
    std::uint64_t frames_unchanged() const { return unchanged_; }
    // Draws the tree into a canvas-sized target texture at the canvas's own resolution (the
    // pixels a screenshot saves).
    void draw_canvas(Engine& engine, SDL_Texture* canvas);

    TextCache& texts() { return *texts_; }
    // Bytes the pictures' bitmaps hold: source pixels and their textures at every size kept.
    std::size_t picture_bytes() const;

  private:
    struct PictureEntry {
        std::weak_ptr<const Picture> picture;
        std::unique_ptr<Bitmap> bitmap;
        std::uint64_t last_used = 0;
    };
    struct VideoTex {
        SDL_Texture* texture = nullptr;
        int w = 0;
        int h = 0;
        std::uint64_t serial = 0;
        std::uint64_t last_used = 0;
    };
    // A later sibling's opaque picture over the objects drawn before it (a card's back over its
    // face): what lies wholly under it is not drawn.
    struct Cover {
        Rect rect;
        Bitmap* bitmap = nullptr;
    };
    bool opaque_picture(Object* o, float alpha, Cover* cover);
    bool opaque_core(Object* o, float alpha, Rect* core) const;
    bool covered(const Object* o) const;
    // The whole window's frame at the window's resolution, without presenting it.
    void draw_window(Engine& engine, int w, int h);
    void draw_tree(Engine& engine);
    // After every frame, drawn or found unchanged: textures and pictures not used for a while go.
    // A window that stands still keeps only what it shows, as one that changes does.
    void end_frame(bool drawn = true);
    void draw(Object* o, float alpha, float scale);
    void draw_image(Object* o, const Image& img, float alpha);
    void draw_text(Object* o, const Text& txt, float alpha, float scale);
    void draw_video(Object* o, const VideoPlayer& v, float alpha);
    Bitmap* picture_bitmap(const std::shared_ptr<const Picture>& p);
    void evict();

    SDL_Renderer* r_;
    std::unique_ptr<Painter> painter_;
    std::unique_ptr<TextCache> texts_;
    std::unordered_map<std::uint64_t, PictureEntry> pictures_;
    std::unordered_map<std::uint64_t, VideoTex> videos_;
    std::vector<Cover> covers_;
    // The opaque cores of panels drawn later (canvas units): what lies under them is left out.
    std::vector<Rect> occluders_;
    std::uint64_t frames_ = 0;
    // Frames ended, drawn or not: the clock of the pictures' and videos' last use.
    std::uint64_t ticks_ = 0;
    // Bytes freed since the heap was last trimmed, and when that was.
    static constexpr std::size_t kTrimAfterBytes = 4 << 20;
    static constexpr std::uint64_t kTrimEveryTicks = 120;
    std::size_t released_ = 0;
    std::uint64_t trimmed_at_ = 0;
    std::uint64_t unchanged_ = 0;
    std::uint64_t partial_ = 0, whole_ = 0;
    // What the frame on the window drew, command by command.
    std::vector<DrawMark> marks_;
    // The signature of the frame on the window, and whether the window still shows it.
    std::uint64_t signature_ = 0;
    int drawn_w_ = 0, drawn_h_ = 0;
    bool drawn_ = false;
};

}  // namespace engine::sdl
