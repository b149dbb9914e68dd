// One drawn frame of the match table in a real window on SDL's software renderer (run it under
// Xvfb with SDL_RENDER_DRIVER=software), and the client's peak resident memory once a match runs.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "engine/engine.h"
#include "engine/log.h"
#include "engine/sdl/window.h"
#include "engine/store.h"
#include "engine/ui.h"
#include "game/backend/AllCardsManager.h"
#include "game/match/GamePlayManager.h"
#include "game/match/MatchRandom.h"
#include "game/model/GameSettings.h"
#include "game/scenes/MenuScene.h"

namespace {

struct Table {
    game::GameSettings settings;
    engine::Engine eng;
    std::unique_ptr<engine::sdl::Window> win;
    bool ok = false;

    Table() {
        engine::set_log_to_stderr(false);
        engine::set_store(engine::Store::in_memory());
        game::SeedMatchRandom(3);
        game::GameSettings::ins = &settings;
        game::RegisterMenuScene();
        win = std::make_unique<engine::sdl::Window>(
            eng, engine::sdl::WindowOptions{"bench", 540, 960, false});
        if (!win->ok())
            return;
        eng.load_scene("MenuScene");
        std::string error;
        if (!game::AllCardsManager::instance->LoadFromFile(
                std::string(DUELVANE_SOURCE_DIR) + "/assets/catalogue/cards.json", settings,
                &error))
            return;
        for (int i = 0; i < 30; ++i)
            win->step(1.0 / 60);
        for (const char* path :
             {"Canvas/Disclaimer/Panel/OkButton", "Canvas/MainContainer/HomeTab/SoloPlayButton",
              "Canvas/GameType/Panel/ClassicButton"}) {
            if (engine::Object* o = eng.find(path))
                if (auto* b = o->get<engine::Button>())
                    b->press();
            win->step(1.0 / 60);
        }
        // The deal flies in; afterwards the table stands still on the user's turn.
        for (int i = 0; i < 240; ++i)
            win->step(1.0 / 60);
        ok = game::GamePlayManager::ins &&
             game::GamePlayManager::ins->gameState == game::GameState::PLAY;
    }
    ~Table() {
        win.reset();
        game::GameSettings::ins = nullptr;
    }
};

void BM_MatchTableFrame(benchmark::State& state) {
    static Table table;
    if (!table.ok) {
        state.SkipWithError("no window (run under Xvfb) or no match on the table");
        return;
    }
    for (auto _ : state)
        table.win->redraw();
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    state.counters["peak_rss_MiB"] = static_cast<double>(u.ru_maxrss) / 1024.0;
    const char* driver = std::getenv("SDL_RENDER_DRIVER");
    state.SetLabel(std::string("renderer=") + (driver ? driver : "default"));
}
BENCHMARK(BM_MatchTableFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
