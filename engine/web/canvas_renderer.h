// Draws the engine's object tree on the page's canvas with Canvas 2D, at the device's pixel ratio.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/engine.h"
#include "engine/math.h"

namespace engine {
class Image;
class Text;
class VideoPlayer;
struct Picture;
}  // namespace engine

namespace engine::web {

// The canvas letterboxed in the page: device pixels per canvas unit and the canvas's corner.
struct View {
    float scale = 1;
    float x0 = 0;
    float y0 = 0;
    float css_width = 0;
    float css_height = 0;
    float ratio = 1;  // device pixels per CSS pixel
};

class CanvasRenderer : public Renderer {
  public:
    CanvasRenderer();
    ~CanvasRenderer() override;

    // Sizes the canvas to the page and draws the tree, unless it would draw exactly what the
    // last frame drew (the canvas still shows that).
    void render(Engine& engine) override;
    const View& view() const { return view_; }
    // Updates the view from the page's size (render does this too).
    void measure();
    // Frames drawn, and frames found unchanged and left as they were.
    std::uint64_t frames_drawn() const { return drawn_; }
    std::uint64_t frames_unchanged() const { return unchanged_; }
    // Pictures the tree uses that the browser has not decoded yet.
    int pictures_pending() const { return pending_; }

  private:
    struct PictureEntry {
        std::weak_ptr<const Picture> picture;
        int state = 0;  // 0 decoding, 1 ready, -1 failed
        int width = 0;
        int height = 0;
        std::uint64_t last_used = 0;
    };
    void walk(Object* o, float alpha, float scale);
    void draw_image(Object* o, const Image& img, float alpha);
    void draw_text(Object* o, const Text& txt, float alpha, float scale);
    void draw_video(Object* o, const VideoPlayer& v, float alpha);
    PictureEntry* picture(const std::shared_ptr<const Picture>& p);
    Rect to_pixels(const Rect& r) const;
    void evict();

    // One drawing command of a frame; a frame is drawn only when its list differs from the last.
    struct Command {
        int kind;
        float f[8];
        std::uint32_t c[2];
        double id;
        std::string text;
        friend bool operator==(const Command&, const Command&) = default;
    };
    void play(const Command& c);

    View view_;
    std::vector<Command> commands_, last_;
    std::unordered_map<std::uint64_t, PictureEntry> pictures_;
    std::uint64_t frame_ = 0, drawn_ = 0, unchanged_ = 0;
    int pending_ = 0;
    bool fonts_ready_ = false;
};

}  // namespace engine::web
