// FNV-1a over the words of each command, and of the commands' hashes for the frame.
#include "engine/sdl/frame_signature.h"

#include <cstring>

namespace engine::sdl {

void FrameSignature::begin(bool draw) {
    active_ = true;
    dry_ = !draw;
    signature_ = 0xcbf29ce484222325ull;
    marks_.clear();
}

std::uint64_t FrameSignature::end() {
    active_ = false;
    dry_ = false;
    damaged_ = false;
    return signature_;
}

void FrameSignature::set_damage(const SDL_Rect* damage) {
    damaged_ = damage != nullptr;
    if (damage)
        damage_ = *damage;
}

void FrameSignature::open(std::uint64_t kind) {
    command_ = 0xcbf29ce484222325ull;
    fold_word(kind);
}

void FrameSignature::fold(float v) {
    std::uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    fold_word(bits);
}

void FrameSignature::fold(const SDL_FRect& r) {
    fold(r.x);
    fold(r.y);
    fold(r.w);
    fold(r.h);
}

void FrameSignature::fold(SDL_Color c) {
    fold_word((std::uint64_t{c.r} << 24) | (std::uint64_t{c.g} << 16) | (std::uint64_t{c.b} << 8) |
              c.a);
}

bool FrameSignature::close(const SDL_FRect& area) {
    marks_.push_back({area.x, area.y, area.w, area.h, command_});
    signature_ = (signature_ ^ command_) * 0x100000001b3ull;
    if (dry_)
        return false;
    if (!damaged_)
        return true;
    return area.x < damage_.x + damage_.w && area.x + area.w > damage_.x &&
           area.y < damage_.y + damage_.h && area.y + area.h > damage_.y;
}

}  // namespace engine::sdl
