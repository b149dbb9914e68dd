// A drawn frame's signature: every command that reaches the renderer folded into one hash and
// listed with the target pixels it touches, so that an unchanged frame is not drawn again and a
// changed one is drawn again only where its commands differ.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <vector>

#include "engine/sdl/draw_mark.h"

namespace engine::sdl {

class FrameSignature {
  public:
    // Until end(), every command is folded in and listed; with draw false, nothing is drawn
    // meanwhile (a dry pass that only signs). Two frames with the same signature put the same
    // pixels on the target, and where the lists of two frames differ is all that changed.
    void begin(bool draw);
    std::uint64_t end();
    const std::vector<DrawMark>& marks() const { return marks_; }
    bool active() const { return active_; }
    bool dry() const { return active_ && dry_; }
    // While drawing, only pixels inside damage are touched (target pixels); nullptr: all.
    void set_damage(const SDL_Rect* damage);
    bool damaged() const { return damaged_; }
    const SDL_Rect& damage() const { return damage_; }

    // One command: open, fold in what decides its pixels, close with its area. close says
    // whether to draw it (not in a dry pass, nor outside the damage).
    void open(std::uint64_t kind);
    void fold_word(std::uint64_t word) { command_ = (command_ ^ word) * 0x100000001b3ull; }
    void fold(float v);
    void fold(const SDL_FRect& r);
    void fold(SDL_Color c);
    bool close(const SDL_FRect& area);

  private:
    bool active_ = false;
    bool dry_ = false;
    std::uint64_t signature_ = 0;
    std::uint64_t command_ = 0;
    std::vector<DrawMark> marks_;
    bool damaged_ = false;
    SDL_Rect damage_{0, 0, 0, 0};
};

}  // namespace engine::sdl
