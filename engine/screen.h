// Screen and camera sizes, and the projection of world points to screen points.
#pragma once

#include "engine/math.h"

namespace engine {

// The reference canvas every layout is made for: portrait 1080 x 1920 units.
inline constexpr float kCanvasWidth = 1080;
inline constexpr float kCanvasHeight = 1920;

// The screen in pixels (headless: 1080 x 1920) and an orthographic camera looking at the world:
// ortho_size is half the visible height in world units, position the world point at the centre.
struct Screen {
    int width = 1080;
    int height = 1920;
    Vec2 camera_position{};
    float ortho_size = 960;

    float camera_height() const { return ortho_size * 2; }
    float camera_width() const {
        return height > 0 ? camera_height() * static_cast<float>(width) / height : 0;
    }
    // Screen points have their origin at the bottom-left corner, y upwards.
    Vec2 world_to_screen(Vec2 world) const {
        float ppu = height / camera_height();
        return {(world.x - camera_position.x) * ppu + width * 0.5f,
                (world.y - camera_position.y) * ppu + height * 0.5f};
    }
    Vec2 screen_to_world(Vec2 screen) const {
        float upp = camera_height() / height;
        return {(screen.x - width * 0.5f) * upp + camera_position.x,
                (screen.y - height * 0.5f) * upp + camera_position.y};
    }
    // How the reference canvas fits the screen: the uniform scale and the letterbox offsets.
    float canvas_scale() const {
        float sx = width / kCanvasWidth, sy = height / kCanvasHeight;
        return sx < sy ? sx : sy;
    }
};

}  // namespace engine
