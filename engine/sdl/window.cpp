// The window: SDL start-up, the canvas target, event translation to canvas points, the frame
// loop and PNG screenshots taken from the canvas texture.
#include "engine/sdl/window.h"

#include <SDL.h>
#include <SDL_image.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <thread>

#include "engine/audio.h"
#include "engine/driver.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/screen.h"
#include "engine/sdl/ffmpeg_video.h"
#include "engine/sdl/sdl_audio.h"
#include "engine/sdl/sdl_platform.h"
#include "engine/sdl/tree_renderer.h"
#include "engine/video.h"

namespace engine::sdl {

struct Window::Sdl {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    ~Sdl() {
        if (renderer)
            SDL_DestroyRenderer(renderer);
        if (window)
            SDL_DestroyWindow(window);
    }
};

namespace {

// A window position to a canvas point: undo the letterbox of the canvas inside the window.
Vec2 to_canvas(SDL_Window* w, float x, float y) {
    int ww = 1, wh = 1;
    SDL_GetWindowSize(w, &ww, &wh);
    float s = std::min(ww / kCanvasWidth, wh / kCanvasHeight);
    float ox = (ww - kCanvasWidth * s) * 0.5f, oy = (wh - kCanvasHeight * s) * 0.5f;
    return {(x - ox) / s, (y - oy) / s};
}

// A canvas point to a window position: the inverse of to_canvas.
Vec2 from_canvas(SDL_Window* w, float x, float y) {
    int ww = 1, wh = 1;
    SDL_GetWindowSize(w, &ww, &wh);
    float s = std::min(ww / kCanvasWidth, wh / kCanvasHeight);
    float ox = (ww - kCanvasWidth * s) * 0.5f, oy = (wh - kCanvasHeight * s) * 0.5f;
    return {ox + x * s, oy + y * s};
}

}  // namespace

Window::Window(Engine& engine, WindowOptions options)
    : engine_(engine), sdl_(std::make_unique<Sdl>()) {
#if defined(__GLIBC__)
    // A window makes and frees blocks of picture size all the time (textures stretched for an
    // animation, video frames, decoded pictures). Above 128 KB each is mapped on its own, so a
    // freed one goes back to the system at once; glibc would otherwise raise that bound to the
    // largest block freed so far and keep the freed ones in its heap, some 20 MB here.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    // The software renderer's frame goes to the window as it is (X11 shared memory), not through
    // an OpenGL texture: on a machine without a GPU that OpenGL is itself software, costs a copy
    // per frame and loads a large shader compiler. The environment can still ask for it.
    SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        log_error(std::string("SDL could not start: ") + SDL_GetError());
        return;
    }
    IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG);
    int w = options.width, h = options.height;
    if (w <= 0 || h <= 0) {
        SDL_Rect usable{0, 0, 1080, 1920};
        SDL_GetDisplayUsableBounds(0, &usable);
        float s =
            std::min({1.0f, usable.w * 0.95f / kCanvasWidth, usable.h * 0.92f / kCanvasHeight});
        w = static_cast<int>(kCanvasWidth * s);
        h = static_cast<int>(kCanvasHeight * s);
    }
    sdl_->window =
        SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w,
                         h, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!sdl_->window) {
        log_error(std::string("The window could not open: ") + SDL_GetError());
        return;
    }
    Uint32 flags = SDL_RENDERER_TARGETTEXTURE | (options.vsync ? SDL_RENDERER_PRESENTVSYNC : 0);
    sdl_->renderer = SDL_CreateRenderer(sdl_->window, -1, flags);
    if (!sdl_->renderer)
        sdl_->renderer = SDL_CreateRenderer(sdl_->window, -1, SDL_RENDERER_SOFTWARE);
    if (!sdl_->renderer) {
        log_error(std::string("No renderer: ") + SDL_GetError());
        return;
    }
    tree_ = std::make_unique<TreeRenderer>(sdl_->renderer);
    audio_ = std::make_unique<SdlAudioDevice>();
    platform_ = std::make_unique<SdlPlatform>();
    engine_.set_renderer(tree_.get());
    set_audio_device(audio_.get());
    set_platform(platform_.get());
    set_video_opener(open_ffmpeg_video);
    // The driver's rects in window pixels: the canvas letterboxed in the window as drawn.
    set_driver_view([w = sdl_->window](float x, float y, float rw, float rh) {
        Vec2 a = from_canvas(w, x, y);
        Vec2 b = from_canvas(w, x + rw, y + rh);
        return ScreenRect{a.x, a.y, b.x - a.x, b.y - a.y};
    });
    ok_ = true;
}

Window::~Window() {
    if (ok_) {
        if (engine_.renderer() == tree_.get())
            engine_.set_renderer(nullptr);
        set_audio_device(nullptr);
        set_platform(nullptr);
        set_video_opener(nullptr);
        set_driver_view(nullptr);
    }
    tree_.reset();
    audio_.reset();
    platform_.reset();
    sdl_.reset();
    IMG_Quit();
    SDL_Quit();
}

bool Window::pump_events() {
    if (!ok_)
        return false;
    SDL_Event e;
    Input& in = engine_.input();
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
            case SDL_QUIT:
                closed_ = true;
                break;
            case SDL_MOUSEBUTTONDOWN:
                if (e.button.button == SDL_BUTTON_LEFT && e.button.which != SDL_TOUCH_MOUSEID)
                    in.pointer_down(to_canvas(sdl_->window, e.button.x, e.button.y));
                break;
            case SDL_MOUSEBUTTONUP:
                if (e.button.button == SDL_BUTTON_LEFT && e.button.which != SDL_TOUCH_MOUSEID)
                    in.pointer_up(to_canvas(sdl_->window, e.button.x, e.button.y));
                break;
            case SDL_MOUSEMOTION:
                if ((e.motion.state & SDL_BUTTON_LMASK) && e.motion.which != SDL_TOUCH_MOUSEID)
                    in.pointer_move(to_canvas(sdl_->window, e.motion.x, e.motion.y));
                break;
            case SDL_MOUSEWHEEL: {
                int mx = 0, my = 0;
                SDL_GetMouseState(&mx, &my);
                in.wheel(to_canvas(sdl_->window, mx, my), e.wheel.preciseY);
                break;
            }
            case SDL_FINGERDOWN:
            case SDL_FINGERUP:
            case SDL_FINGERMOTION: {
                int ww = 1, wh = 1;
                SDL_GetWindowSize(sdl_->window, &ww, &wh);
                Vec2 p = to_canvas(sdl_->window, e.tfinger.x * ww, e.tfinger.y * wh);
                if (e.type == SDL_FINGERDOWN)
                    in.pointer_down(p);
                else if (e.type == SDL_FINGERUP)
                    in.pointer_up(p);
                else
                    in.pointer_move(p);
                break;
            }
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_MINIMIZED)
                    engine_.raise_pause(true);
                else if (e.window.event == SDL_WINDOWEVENT_RESTORED)
                    engine_.raise_pause(false);
                // What the window showed may be gone: the next frame is drawn whatever it holds.
                if (e.window.event == SDL_WINDOWEVENT_EXPOSED ||
                    e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
                    e.window.event == SDL_WINDOWEVENT_RESTORED) {
                    if (tree_)
                        tree_->invalidate();
                }
                break;
            default:
                break;
        }
    }
    return !closed_;
}

bool Window::step(double dt) {
    if (!pump_events())
        return false;
    engine_.run_frame(dt);
    return !closed_;
}

void Window::run(const std::function<bool()>& keep_going) {
    if (!ok_)
        return;
    using clock = std::chrono::steady_clock;
    auto last = clock::now();
    while (!closed_) {
        if (keep_going && !keep_going())
            break;
        auto frame_start = clock::now();
        double dt = std::chrono::duration<double>(frame_start - last).count();
        last = frame_start;
        // A stall (a window drag, a debugger) counts as a tenth of a second at most.
        if (!step(std::min(dt, 0.1)))
            break;
        auto budget = std::chrono::duration<double>(1.0 / engine_.target_frame_rate());
        auto spent = clock::now() - frame_start;
        if (spent < budget)
            std::this_thread::sleep_for(budget - spent);
    }
}

void Window::redraw() {
    if (!ok_)
        return;
    tree_->invalidate();
    tree_->render(engine_);
}

bool Window::save_window_screenshot(const std::string& path, bool whole) {
    if (!ok_)
        return false;
    // The pixels are read back from the target: a renderer that keeps no frame after presenting
    // must draw this one whole into it.
    if (whole)
        tree_->invalidate();
    tree_->render(engine_);
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(sdl_->renderer, &w, &h);
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    bool ok = s &&
              SDL_RenderReadPixels(sdl_->renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, s->pixels,
                                   s->pitch) == 0 &&
              IMG_SavePNG(s, path.c_str()) == 0;
    if (!ok)
        log_error("Window screenshot " + path + " failed: " + SDL_GetError());
    if (s)
        SDL_FreeSurface(s);
    return ok;
}

// The window shows the canvas at the window's resolution; a screenshot draws the tree once more
// at the canvas's own 1080 x 1920, into a target made for it and freed after.
bool Window::save_screenshot(const std::string& path) {
    if (!ok_)
        return false;
    int cw = static_cast<int>(kCanvasWidth), ch = static_cast<int>(kCanvasHeight);
    SDL_Texture* canvas = SDL_CreateTexture(sdl_->renderer, SDL_PIXELFORMAT_ARGB8888,
                                            SDL_TEXTUREACCESS_TARGET, cw, ch);
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, cw, ch, 32, SDL_PIXELFORMAT_ARGB8888);
    bool ok = canvas && s;
    if (ok) {
        tree_->draw_canvas(engine_, canvas);
        SDL_SetRenderTarget(sdl_->renderer, canvas);
        ok = SDL_RenderReadPixels(sdl_->renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, s->pixels,
                                  s->pitch) == 0;
        SDL_SetRenderTarget(sdl_->renderer, nullptr);
        ok = ok && IMG_SavePNG(s, path.c_str()) == 0;
    }
    if (!ok)
        log_error("Screenshot " + path + " failed: " + SDL_GetError());
    if (s)
        SDL_FreeSurface(s);
    if (canvas)
        SDL_DestroyTexture(canvas);
    return ok;
}

}  // namespace engine::sdl
