// The page: services installed for the engine, the animation-frame loop, pointer input and the
// automation driver answering window.duelvane.drive(line).
#include "engine/web/page.h"

#include <emscripten/emscripten.h>

#include <algorithm>
#include <cstdlib>
#include <deque>

#include "engine/audio.h"
#include "engine/clock.h"
#include "engine/driver.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/platform.h"
#include "engine/video.h"
#include "engine/web/bridge.h"
#include "engine/web/canvas_renderer.h"
#include "engine/web/web_video.h"
#include "engine/web_request.h"

namespace engine::web {

// Sounds on Web Audio: one channel a source, its clip fetched and decoded by the browser.
class WebAudioDevice final : public AudioDevice {
  public:
    int open_channel(const std::string& clip) override { return dv_audio_open(clip.c_str()); }
    void close_channel(int channel) override { dv_audio_close(channel); }
    void play(int channel, float volume, bool muted) override {
        dv_audio_play(channel, muted ? 0 : volume);
    }
    void stop(int channel) override { dv_audio_stop(channel); }
    bool is_playing(int channel) const override { return dv_audio_playing(channel) != 0; }
    void set_volume(int channel, float volume, bool muted) override {
        dv_audio_volume(channel, muted ? 0 : volume);
    }
};

class WebPlatform final : public Platform {
  public:
    void vibrate() override { dv_vibrate(400); }
    // The operator's pages open in a new tab, so the game stays where it was.
    bool open_url(const std::string& url) override {
        if (url.rfind("http://", 0) != 0 && url.rfind("https://", 0) != 0) {
            log_error("Open URL: not a web address: " + url);
            return false;
        }
        return dv_open_url(url.c_str()) != 0;
    }
};

namespace {

Page* g_page = nullptr;
Engine* g_engine = nullptr;
CanvasRenderer* g_renderer = nullptr;

// A driver command waiting for its condition: it is run again after each frame until it answers.
struct WaitPending {};

struct Command {
    int token;
    std::string line;
    double started_ms = -1;
};
std::deque<Command>& commands() {
    static std::deque<Command> q;
    return q;
}
double g_command_started_ms = 0;

// Answers the commands in order; one that waits keeps the later ones waiting behind it.
void run_commands() {
    static bool running = false;
    if (running || !g_engine)
        return;
    running = true;
    Driver driver(*g_engine);
    while (!commands().empty()) {
        Command& c = commands().front();
        if (c.started_ms < 0)
            c.started_ms = dv_now_ms();
        g_command_started_ms = c.started_ms;
        std::string answer;
        try {
            answer = driver.handle_line(c.line);
        } catch (const WaitPending&) {
            break;
        }
        const int token = c.token;
        commands().pop_front();
        dv_drive_answer(token, answer.c_str());
    }
    running = false;
}

}  // namespace

PageAddress parse_page_address(const std::string& href) {
    PageAddress a;
    a.href = href;
    a.secure = href.rfind("https://", 0) == 0;
    const std::size_t scheme = href.find("://");
    const std::size_t path =
        href.find_first_of("/?#", scheme == std::string::npos ? 0 : scheme + 3);
    a.origin = href.substr(0, path);
    const std::size_t hash = href.find('#');
    const std::size_t query = href.find('?');
    if (query != std::string::npos && (hash == std::string::npos || query < hash)) {
        std::string_view q(href);
        q = q.substr(query + 1,
                     hash == std::string::npos ? std::string_view::npos : hash - query - 1);
        while (!q.empty()) {
            std::size_t amp = q.find('&');
            std::string_view pair = q.substr(0, amp);
            if (pair.rfind("id=", 0) == 0)
                a.query_id = engine::percent_decode(pair.substr(3));
            q = amp == std::string_view::npos ? std::string_view() : q.substr(amp + 1);
        }
    }
    if (hash != std::string::npos) {
        std::string_view h(href);
        h = h.substr(hash + 1);
        constexpr std::string_view kKey = "gameInitData=";
        if (h.rfind(kKey, 0) == 0)
            a.game_init_data = engine::percent_decode(h.substr(kKey.size()));
    }
    return a;
}

PageAddress read_page_address() {
    char* href = dv_page_href();
    std::string s(href ? href : "");
    std::free(href);
    return parse_page_address(s);
}

Page::Page(Engine& engine)
    : engine_(engine),
      renderer_(std::make_unique<CanvasRenderer>()),
      audio_(std::make_unique<WebAudioDevice>()),
      platform_(std::make_unique<WebPlatform>()) {
    g_page = this;
    g_engine = &engine;
    g_renderer = renderer_.get();
    engine_.set_renderer(renderer_.get());
    set_audio_device(audio_.get());
    set_platform(platform_.get());
    set_video_opener(open_web_video);
    renderer_->measure();
    // The driver's rects in CSS pixels of the page.
    set_driver_view([r = renderer_.get()](float x, float y, float w, float h) {
        const View& v = r->view();
        const float k = v.scale / v.ratio;
        return ScreenRect{(v.x0 + x * v.scale) / v.ratio, (v.y0 + y * v.scale) / v.ratio, w * k,
                          h * k};
    });
    // A page may not block: a command that waits is answered from a later frame.
    set_until_waiter([](Engine& e, const std::function<bool()>& condition, double timeout) {
        if (condition())
            return true;
        if ((dv_now_ms() - g_command_started_ms) / 1000 >= timeout || e.quit_requested())
            return false;
        throw WaitPending{};
    });
    dv_install_input();
}

Page::~Page() {
    emscripten_cancel_main_loop();
    engine_.set_renderer(nullptr);
    set_audio_device(nullptr);
    set_platform(nullptr);
    set_video_opener(nullptr);
    set_driver_view(nullptr);
    set_until_waiter(nullptr);
    g_page = nullptr;
    g_engine = nullptr;
    g_renderer = nullptr;
}

void Page::run() {
    last_ms_ = dv_now_ms();
    emscripten_set_main_loop_arg([](void* p) { static_cast<Page*>(p)->frame(); }, this, 0, false);
}

void Page::frame() {
    const double now = dv_now_ms();
    double dt = (now - last_ms_) / 1000;
    last_ms_ = now;
    // After a stall (a hidden tab) the game goes on from where it was, as on the desktop.
    if (dt > 0.1)
        dt = 0.1;
    if (dt <= 0)
        dt = 1.0 / 60;
    const std::uint64_t drawn = renderer_->frames_drawn();
    const double start = dv_now_ms();
    engine_.run_frame(dt);
    const double took = dv_now_ms() - start;
    // The main thread's time of each frame that drew, for the benchmark (dv_stat).
    if (renderer_->frames_drawn() != drawn) {
        ++timing_.frames;
        timing_.total_ms += took;
        timing_.max_ms = std::max(timing_.max_ms, took);
    }
    run_commands();
}

}  // namespace engine::web

using engine::web::g_engine;
using engine::web::g_page;
using engine::web::g_renderer;

// The page's pointer events: kind 0 down, 1 move, 2 up, 3 wheel; positions in CSS pixels.
extern "C" EMSCRIPTEN_KEEPALIVE void dv_pointer(int kind, float x, float y, float wheel) {
    if (!g_engine || !g_renderer)
        return;
    const engine::web::View& v = g_renderer->view();
    const engine::Vec2 p{(x * v.ratio - v.x0) / v.scale, (y * v.ratio - v.y0) / v.scale};
    engine::Input& in = g_engine->input();
    switch (kind) {
        case 0:
            in.pointer_down(p);
            break;
        case 1:
            in.pointer_move(p);
            break;
        case 2:
            in.pointer_up(p);
            break;
        default:
            in.wheel(p, wheel);
            break;
    }
}

// window.duelvane.drive(line) lands here; the answer goes back through dv_drive_answer.
extern "C" EMSCRIPTEN_KEEPALIVE void dv_drive(int token, const char* line) {
    engine::web::commands().push_back({token, line ? line : "", -1});
    engine::web::run_commands();
}

// A web transfer has ended: the page runs a frame now rather than at the next animation frame,
// so that a reply that leads to the next request (sign-in is a chain of them) waits for no
// display refresh on the way. The frame is the ordinary one, completions at its step 2.
extern "C" EMSCRIPTEN_KEEPALIVE void dv_wake() {
    if (g_page)
        g_page->frame();
}

// The page was hidden or shown again: the app's pause.
extern "C" EMSCRIPTEN_KEEPALIVE void dv_visibility(int hidden) {
    if (g_engine)
        g_engine->raise_pause(hidden != 0);
}

// What tests and the benchmark read: 0 frames drawn, 1 frames left unchanged, 2 pictures still
// decoding, 3 and 4 the mean and the longest main-thread milliseconds of a frame that drew since
// the last 5 (which starts the count again and gives 0).
extern "C" EMSCRIPTEN_KEEPALIVE double dv_stat(int which) {
    if (!g_renderer || !g_page)
        return 0;
    const engine::web::FrameTiming& t = g_page->timing();
    switch (which) {
        case 0:
            return static_cast<double>(g_renderer->frames_drawn());
        case 1:
            return static_cast<double>(g_renderer->frames_unchanged());
        case 2:
            return g_renderer->pictures_pending();
        case 3:
            return t.frames ? t.total_ms / static_cast<double>(t.frames) : 0;
        case 4:
            return t.max_ms;
        default:
            g_page->reset_timing();
            return 0;
    }
}
