// Decoding one card picture and one logo as downloaded (8-bit RGBA PNGs), the client's main cost
// between the card list and a menu with every picture in.
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <string>

#include "engine/picture_decode.h"

namespace {

std::string ReadAsset(const std::string& name) {
    std::ifstream f(std::string(DUELVANE_ASSETS) + "/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

void BM_DecodePicture(benchmark::State& state, const std::string& name) {
    const std::string bytes = ReadAsset(name);
    for (auto _ : state) {
        // Held for the iteration only, so the next one decodes again rather than sharing it.
        engine::PictureRef p = engine::decode_picture(bytes);
        if (!p)
            state.SkipWithError(("cannot decode " + name).c_str());
        benchmark::DoNotOptimize(p);
    }
}
BENCHMARK_CAPTURE(BM_DecodePicture, card, std::string("cards/c01.png"))
    ->Unit(benchmark::kMicrosecond);
// As the web client decodes a batch: several threads at once.
BENCHMARK_CAPTURE(BM_DecodePicture, card, std::string("cards/c01.png"))
    ->Threads(8)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_DecodePicture, logo, std::string("logos/voltara.png"))
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
