// Draws the engine's object tree into the canvas texture in drawing order (child order).
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>

#include "engine/engine.h"

struct SDL_Renderer;
struct SDL_Texture;

namespace engine {
class Image;
class Text;
class VideoPlayer;
struct Picture;
}  // namespace engine

namespace engine::sdl {

class Painter;
class TextCache;

class TreeRenderer : public Renderer {
  public:
    TreeRenderer(SDL_Renderer* r, SDL_Texture* canvas);
    ~TreeRenderer() override;

    // Draws the tree into the canvas, then copies the canvas letterboxed to the window.
    void render(Engine& engine) override;
    // Draws the tree into the canvas only.
    void draw_canvas(Engine& engine);
    void present();

    TextCache& texts() { return *texts_; }
    std::uint64_t frames() const { return frames_; }

  private:
    struct Tex {
        SDL_Texture* texture = nullptr;
        int w = 0;
        int h = 0;
        std::uint64_t serial = 0;
        std::uint64_t last_used = 0;
    };
    void draw(Object* o, float alpha, float scale);
    void draw_image(Object* o, const Image& img, float alpha);
    void draw_text(Object* o, const Text& txt, float alpha, float scale);
    void draw_video(Object* o, const VideoPlayer& v, float alpha);
    Tex* picture_texture(const Picture& p);
    void evict();

    SDL_Renderer* r_;
    SDL_Texture* canvas_;
    std::unique_ptr<Painter> painter_;
    std::unique_ptr<TextCache> texts_;
    std::unordered_map<std::uint64_t, Tex> pictures_;
    std::unordered_map<std::uint64_t, Tex> videos_;
    std::uint64_t frames_ = 0;
};

}  // namespace engine::sdl
