// One frame of the engine with 2,000 objects, 500 running tweens and 500 pending delayed calls.
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/engine.h"
#include "engine/log.h"
#include "engine/random.h"
#include "engine/tween.h"
#include "engine/ui.h"

namespace {

using namespace engine;

// A manager-like behaviour that keeps its delayed calls pending: each one re-arms itself when it
// fires, so the number of pending waits stays constant while some fire every frame.
class Waiter : public Behaviour {
  public:
    void arm() {
        double s = 0.1 + random::value() * 2.0;
        call_after(s, [this] { arm(); });
    }
};

struct Scene {
    Engine eng;
    std::vector<Object*> objects;

    Scene(int n_objects, int n_tweens, int n_waits) {
        random::seed(42);
        // A tree like a menu: 20 containers of 100 rows, each row an image.
        const int per = 100;
        Object* container = nullptr;
        for (int i = 0; i < n_objects; ++i) {
            if (i % per == 0) {
                container = eng.create("Container");
                objects.push_back(container);
                continue;
            }
            Object* o = eng.create("Row", container);
            o->rect().anchored_position = {0, static_cast<float>(-i % per * 120)};
            o->add<Image>();
            objects.push_back(o);
        }
        for (int i = 0; i < n_tweens; ++i) {
            Object* o = objects[static_cast<std::size_t>(i * 3 + 1) % objects.size()];
            tween::sequence()
                .append(tween::scale(o, 1.1f, 0.2f + 0.001f * i))
                .loops(-1, LoopType::Yoyo);
        }
        Object* managers = eng.create("Managers");
        for (int i = 0; i < n_waits; ++i)
            managers->add<Waiter>()->arm();
        eng.run_frame(1.0 / 60);  // start everything
    }
};

void BM_Frame(benchmark::State& state) {
    set_log_to_stderr(false);
    Scene scene(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)),
                static_cast<int>(state.range(2)));
    for (auto _ : state)
        scene.eng.run_frame(1.0 / 60);
    state.counters["objects"] = static_cast<double>(scene.eng.object_count());
    state.counters["tweens"] = tween::running_count();
    state.counters["waits"] = static_cast<double>(scene.eng.scheduler().count());
}
BENCHMARK(BM_Frame)
    ->Args({2000, 500, 500})
    ->Args({2000, 0, 0})
    ->Args({2000, 500, 0})
    ->Args({2000, 0, 500})
    ->Unit(benchmark::kMicrosecond);

void BM_HandleLookup(benchmark::State& state) {
    set_log_to_stderr(false);
    Scene scene(2000, 0, 0);
    std::vector<ObjectRef> refs(scene.objects.begin(), scene.objects.end());
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(refs[i].get());
        i = (i + 1) % refs.size();
    }
}
BENCHMARK(BM_HandleLookup);

}  // namespace

BENCHMARK_MAIN();
