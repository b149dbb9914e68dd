// Whole matches on the rules alone per second, headless frames per second of a running solo
// match on the table, and whole autoplayed matches on the table per second.
#include <benchmark/benchmark.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/engine.h"
#include "engine/log.h"
#include "game/backend/AllCardsManager.h"
#include "game/core/SoloSimulation.h"
#include "game/match/AutoPlay.h"
#include "game/match/GamePlayManager.h"
#include "game/match/MatchRandom.h"
#include "game/model/GameSettings.h"
#include "game/scenes/MenuScene.h"
#include "game/scenes/SoloAutoplay.h"

namespace {

const char* kCatalogue = DUELVANE_SOURCE_DIR "/assets/catalogue/cards.json";

// The shipped catalogue's cards as the rules see them.
std::vector<game::CardRecord> CatalogueRecords() {
    std::ifstream in(kCatalogue);
    nlohmann::json reply = nlohmann::json::parse(in, nullptr, false);
    std::vector<game::CardRecord> records;
    if (reply.is_discarded())
        return records;
    for (const nlohmann::json& c : reply["data"]["cards"]) {
        game::CardRecord r;
        r.id = game::CardId(c.value("id", 0));
        int i = 0;
        for (const char* key : {"start_price", "maximum_range", "charging_time", "battery_capacity",
                                "power", "boot_capacity"})
            r.values[static_cast<std::size_t>(i++)] = c.value(key, 0.0f);
        records.push_back(r);
    }
    return records;
}

// A whole solo match on the rules alone: the deal, every round and the end, with no table.
void BM_CoreWholeMatch(benchmark::State& state) {
    const std::vector<game::CardRecord> catalogue = CatalogueRecords();
    game::SoloSimulationOptions options;
    options.cardsPerHand = state.range(0) == 0 ? 15 : 5;
    options.timings.gameTimer = 1e9;  // to the last card
    std::int64_t rounds = 0;
    for (auto _ : state) {
        ++options.seed;
        game::SoloSimulationResult r = game::SimulateSoloMatch(catalogue, options);
        rounds += static_cast<std::int64_t>(r.rounds.size());
        benchmark::DoNotOptimize(r.userResult);
    }
    state.counters["matches_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["rounds_per_s"] =
        benchmark::Counter(static_cast<double>(rounds), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CoreWholeMatch)->Arg(0)->Arg(1);

// One frame of 1/60 s of a CLASSIC solo match in play, the user's side autoplayed; a match that
// ends is started again outside the timing.
void BM_SoloMatchFrame(benchmark::State& state) {
    engine::set_log_to_stderr(false);
    game::SeedMatchRandom(42);
    game::GameSettings settings;
    game::GameSettings::ins = &settings;
    {
        engine::Engine eng;
        game::RegisterMenuScene();
        eng.load_scene("MenuScene");
        std::string error;
        if (!game::AllCardsManager::instance->LoadFromFile(kCatalogue, settings, &error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        game::EnableAutoplay(eng);
        game::GamePlayManager* gm = game::GamePlayManager::ins;
        gm->SetGame(static_cast<int>(game::GAME::SOLO_PLAY));
        gm->SetGameType(static_cast<int>(game::GAME_TYPE::CLASSIC));
        for (auto _ : state) {
            eng.run_frame(1.0 / 60.0);
            if (gm->gameState == game::GameState::GAME_OVER) {
                state.PauseTiming();
                gm->PlayAgainSinglePlayer();
                state.ResumeTiming();
            }
        }
        state.SetItemsProcessed(state.iterations());
        state.counters["frames_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                            benchmark::Counter::kIsRate);
    }
    game::GameSettings::ins = nullptr;
    engine::set_log_to_stderr(true);
}
BENCHMARK(BM_SoloMatchFrame);

// A whole solo match with --autoplay: dealing, every round and the end, in fast fixed frames.
void BM_AutoplayWholeMatch(benchmark::State& state) {
    engine::set_log_to_stderr(false);
    game::SoloAutoplayOptions options;
    options.type = static_cast<game::GAME_TYPE>(state.range(0));
    options.catalogue = kCatalogue;
    options.printLines = false;
    std::uint64_t seed = 1;
    std::uint64_t frames = 0;
    std::ostringstream sink;
    for (auto _ : state) {
        options.seed = seed++;
        game::SoloAutoplayResult r = game::RunSoloAutoplay(options, sink);
        if (r.exitCode != 0) {
            state.SkipWithError(r.error.c_str());
            break;
        }
        frames += r.frames;
    }
    state.counters["matches_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["frames_per_match"] =
        benchmark::Counter(static_cast<double>(frames) /
                           static_cast<double>(std::max<std::int64_t>(1, state.iterations())));
    engine::set_log_to_stderr(true);
}
BENCHMARK(BM_AutoplayWholeMatch)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
