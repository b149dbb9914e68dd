// The drawn frame of the menu and of the match table in a real window (540 x 960, or the size
// --size WIDTHxHEIGHT gives, such as a phone's own 1080 x 1920; run it under Xvfb with
// SDL_RENDER_DRIVER=software and a screen that holds the window), once the splash has ended, and
// the client's peak resident memory while a match is on the table. Prints a table of the figures
// against their targets. bench_session measures a whole session from outside the client.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "engine/engine.h"
#include "engine/log.h"
#include "engine/sdl/tree_renderer.h"
#include "engine/sdl/window.h"
#include "engine/store.h"
#include "engine/ui.h"
#include "game/backend/AllCardsManager.h"
#include "game/match/GamePlayManager.h"
#include "game/match/MatchRandom.h"
#include "game/model/GameSettings.h"
#include "game/scenes/MenuScene.h"

namespace {

double cpu_seconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec + ts.tv_nsec * 1e-9;
}

double wall_seconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Megabytes of 10^6 bytes, as the memory target is given.
double peak_rss_mb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_maxrss) * 1024.0 / 1e6;
}

// The window's size, from --size (540 x 960 unless given).
int g_width = 540, g_height = 960;

double current_rss_mb() {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atof(line.c_str() + 6) * 1024.0 / 1e6;
    return 0;
}

// The client as a player has it: the menu scene in a window, the splash played to its end, the
// disclaimer dismissed. The match is started when the table's benchmark first asks for it.
struct Client {
    game::GameSettings settings;
    engine::Engine eng;
    std::unique_ptr<engine::sdl::Window> win;
    bool menu = false;
    bool table = false;

    Client() {
        engine::set_log_to_stderr(false);
        engine::set_store(engine::Store::in_memory());
        game::SeedMatchRandom(3);
        game::GameSettings::ins = &settings;
        game::RegisterMenuScene();
        win = std::make_unique<engine::sdl::Window>(
            eng, engine::sdl::WindowOptions{"bench", g_width, g_height, false});
        if (!win->ok())
            return;
        eng.load_scene("MenuScene");
        std::string error;
        if (!game::AllCardsManager::instance->LoadFromFile(
                std::string(DUELVANE_SOURCE_DIR) + "/assets/catalogue/cards.json", settings,
                &error))
            return;
        // The splash plays its video, then fades; the menu is what stays once it has gone.
        bool splash_gone = steps_until(
            [&] {
                engine::Object* s = eng.find("SplashCanvas");
                return !s || !s->active_in_hierarchy();
            },
            60 * 30);
        menu = splash_gone && press("Canvas/Disclaimer/Panel/OkButton");
        steps(30);
    }
    ~Client() {
        win.reset();
        game::GameSettings::ins = nullptr;
    }

    void steps(int n) {
        for (int i = 0; i < n; ++i)
            win->step(1.0 / 60);
    }
    bool steps_until(const std::function<bool()>& done, int max_frames) {
        for (int i = 0; i < max_frames; ++i) {
            if (done())
                return true;
            win->step(1.0 / 60);
        }
        return done();
    }
    bool press(const char* path) {
        engine::Object* o = eng.find(path);
        auto* b = o ? o->get<engine::Button>() : nullptr;
        bool ok = b && b->press();
        win->step(1.0 / 60);
        return ok;
    }
    bool start_match() {
        if (table)
            return true;
        if (!menu || !press("Canvas/MainContainer/HomeTab/SoloPlayButton") ||
            !press("Canvas/GameType/Panel/ClassicButton"))
            return false;
        // The deal flies in; afterwards the table stands still on the user's turn.
        steps(240);
        table = game::GamePlayManager::ins &&
                game::GamePlayManager::ins->gameState == game::GameState::PLAY;
        return table;
    }
};

Client& client() {
    static Client c;
    return c;
}

struct Figures {
    double wall_ms = 0;
    double cpu_ms = 0;
    double rss_mb = 0;
    // Of the frames, those drawn whole, those drawn again only where they changed, and those
    // that changed nothing and were left as they were.
    double whole_share = 1, partial_share = 0, same_share = 0;
};
std::map<std::string, Figures>& results() {
    static std::map<std::string, Figures> r;
    return r;
}

// Times whole drawn frames (the tree drawn and presented) of whatever the client shows; with loop,
// the game loop's own frames instead (an update, then a frame drawn only when it changed).
void time_frames(benchmark::State& state, const std::string& scene, bool loop = false) {
    Client& c = client();
    engine::sdl::TreeRenderer& tree = c.win->renderer();
    const std::uint64_t drawn0 = tree.frames_drawn(), same0 = tree.frames_unchanged();
    const std::uint64_t partial0 = tree.frames_partial();
    double wall0 = wall_seconds(), cpu0 = cpu_seconds();
    std::int64_t frames = 0;
    for (auto _ : state) {
        if (loop)
            c.win->step(1.0 / 60);
        else
            c.win->redraw();
        ++frames;
    }
    double n = static_cast<double>(std::max<std::int64_t>(frames, 1));
    const double drawn = static_cast<double>(tree.frames_drawn() - drawn0);
    const double partial = static_cast<double>(tree.frames_partial() - partial0);
    const double same = static_cast<double>(tree.frames_unchanged() - same0);
    const double all = std::max(1.0, drawn + same);
    Figures f{(wall_seconds() - wall0) * 1000 / n,
              (cpu_seconds() - cpu0) * 1000 / n,
              current_rss_mb(),
              (drawn - partial) / all,
              partial / all,
              same / all};
    state.counters["whole_share"] = f.whole_share;
    state.counters["partial_share"] = f.partial_share;
    results()[scene] = f;
    state.counters["cpu_ms"] = f.cpu_ms;
    state.counters["rss_MB"] = f.rss_mb;
    state.counters["peak_rss_MB"] = peak_rss_mb();
    const char* driver = std::getenv("SDL_RENDER_DRIVER");
    state.SetLabel(std::string("renderer=") + (driver ? driver : "default"));
}

void BM_MenuFrame(benchmark::State& state) {
    if (!client().menu) {
        state.SkipWithError("no window (run under Xvfb) or the menu did not come up");
        return;
    }
    time_frames(state, "menu");
}
BENCHMARK(BM_MenuFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_MatchTableFrame(benchmark::State& state) {
    if (!client().start_match()) {
        state.SkipWithError("no window (run under Xvfb) or no match on the table");
        return;
    }
    time_frames(state, "match table");
}
BENCHMARK(BM_MatchTableFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The table as the loop runs it: the clock ticks, the cards sit, and a frame whose pixels would
// not change is not drawn again.
void BM_MatchTableLoop(benchmark::State& state) {
    if (!client().start_match()) {
        state.SkipWithError("no window (run under Xvfb) or no match on the table");
        return;
    }
    time_frames(state, "table, loop", true);
}
BENCHMARK(BM_MatchTableLoop)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void print_table() {
    if (results().empty())
        return;
    const char* driver = std::getenv("SDL_RENDER_DRIVER");
    std::printf("\nwindow %dx%d, renderer %s, after the splash\n", g_width, g_height,
                driver ? driver : "default");
    std::printf("| %-12s | %13s | %12s | %8s | %17s | %8s |\n", "scene", "wall ms/frame",
                "cpu ms/frame", "RSS MB", "whole/part/same %", "target");
    std::printf(
        "|--------------|---------------|--------------|----------|-------------------|"
        "----------|\n");
    for (const auto& [scene, f] : results())
        std::printf("| %-12s | %13.2f | %12.2f | %8.1f | %5.0f %5.0f %5.0f | %8s |\n",
                    scene.c_str(), f.wall_ms, f.cpu_ms, f.rss_mb, f.whole_share * 100,
                    f.partial_share * 100, f.same_share * 100,
                    scene == "match table" || scene == "table, loop" ? "<= 4 ms" : "-");
    std::printf("| %-12s | %13s | %12s | %8.1f | %17s | %8s |\n", "peak memory", "-", "-",
                peak_rss_mb(), "-", "<= 100");
    std::printf(
        "(match table: every frame drawn whole; table, loop: the loop's frames, drawn only "
        "when they change)\n");
}

}  // namespace

int main(int argc, char** argv) {
    // --size WIDTHxHEIGHT is ours; the rest go to the benchmark library.
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        std::string value = a.rfind("--size=", 0) == 0 ? a.substr(7) : "";
        if (a == "--size" && i + 1 < argc)
            value = argv[++i];
        else if (value.empty()) {
            argv[kept++] = argv[i];
            continue;
        }
        if (std::sscanf(value.c_str(), "%dx%d", &g_width, &g_height) != 2 || g_width <= 0 ||
            g_height <= 0) {
            std::fprintf(stderr, "bench_window: --size takes WIDTHxHEIGHT, such as 1080x1920\n");
            return 2;
        }
    }
    argc = kept;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    print_table();
    return 0;
}
