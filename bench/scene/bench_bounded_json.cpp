// What the depth, size and string limits cost when a scene file is parsed: the garage scene
// (the largest file) parsed plainly is the baseline of the same run.
#include "platform/engine/bounded_json.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>

namespace {

const std::string& garageText() {
    static const std::string text = [] {
        std::ifstream in(CARCITY_ASSETS_DIR "/scenes/Garage_Scene.json", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }();
    return text;
}

void BM_ParseGarageScenePlain(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(engine::Json::parse(garageText()));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(garageText().size()));
}
BENCHMARK(BM_ParseGarageScenePlain);

void BM_ParseGarageSceneBounded(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(engine::parseBoundedJson(garageText(), "scenes/Garage_Scene.json"));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(garageText().size()));
}
BENCHMARK(BM_ParseGarageSceneBounded);

} // namespace
