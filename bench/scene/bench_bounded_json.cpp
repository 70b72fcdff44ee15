// What the depth, size and string limits cost when a scene file is parsed: the garage scene
// (the largest file) parsed plainly is the baseline of the same run.
#include "platform/engine/bounded_json.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>

namespace {

// Times the same text through engine::Json::parse and engine::parseBoundedJson, so the gap between
// each plain and bounded pair is the price of the limits. The inputs are the garage scene,
// generated arrays of growing length and the small data tables. The scene text sits in a
// function-local static, read on the first call and shared by reference afterwards; a file that
// can't be opened gives an empty string here, not an error.
const std::string& garageText() {
    static const std::string text = [] {
        std::ifstream in(CARCITY_ASSETS_DIR "/scenes/Garage_Scene.json", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }();
    return text;
}

void BM_ParseGarageScenePlain(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(engine::Json::parse(garageText()));
    // Iterations times text size lets the library report bytes per second, which stays comparable
    // between files of different sizes.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(garageText().size()));
}
BENCHMARK(BM_ParseGarageScenePlain);

void BM_ParseGarageSceneBounded(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(engine::parseBoundedJson(garageText(), "scenes/Garage_Scene.json"));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(garageText().size()));
}
BENCHMARK(BM_ParseGarageSceneBounded);

} // namespace

namespace {

std::string assetText(const char* name) {
    std::ifstream in(std::string(CARCITY_ASSETS_DIR "/") + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A driver line or a data table of n small objects: [{"a":1},{"a":1},...].
std::string arrayOfObjects(int64_t n) {
    std::string text = "[";
    // The comma goes before every object but the first, so n = 0 gives "[]" and n = 2 gives
    // [{"a":1},{"a":1}]. For n of 1 or more the text is 8n + 1 bytes: 8193 at n = 1024.
    for (int64_t i = 0; i < n; ++i) text += i ? ",{\"a\":1}" : "{\"a\":1}";
    return text + "]";
}

void BM_ParseArrayOfObjectsPlain(benchmark::State& state) {
    // Built before the loop, so generating the text is not timed.
    const std::string text = arrayOfObjects(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(engine::Json::parse(text));
    state.SetComplexityN(state.range(0));
}
// Five sizes: 1024, 4096, 16384, 65536 and 262144 objects. Complexity() fits a growth curve over
// them using the N set in each run, so a parser that stops being linear shows up here.
BENCHMARK(BM_ParseArrayOfObjectsPlain)->RangeMultiplier(4)->Range(1 << 10, 1 << 18)->Complexity();

void BM_ParseArrayOfObjectsBounded(benchmark::State& state) {
    const std::string text = arrayOfObjects(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(engine::parseBoundedJson(text, "array"));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ParseArrayOfObjectsBounded)->RangeMultiplier(4)->Range(1 << 10, 1 << 18)->Complexity();

// The game's own data tables, each plain and bounded.
void BM_ParseDataFile(benchmark::State& state, const char* name, bool bounded) {
    // Unlike the garage text, this is read again on each call, but still ahead of the timed loop.
    const std::string text = assetText(name);
    for (auto _ : state) {
        if (bounded) benchmark::DoNotOptimize(engine::parseBoundedJson(text, name));
        else benchmark::DoNotOptimize(engine::Json::parse(text));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
// The second argument becomes the suffix of the reported name, as in BM_ParseDataFile/looks_plain;
// keep both halves of a pair on the same file.
BENCHMARK_CAPTURE(BM_ParseDataFile, looks_plain, "data/looks.json", false);
BENCHMARK_CAPTURE(BM_ParseDataFile, looks_bounded, "data/looks.json", true);
BENCHMARK_CAPTURE(BM_ParseDataFile, garage_plain, "data/garage.json", false);
BENCHMARK_CAPTURE(BM_ParseDataFile, garage_bounded, "data/garage.json", true);
BENCHMARK_CAPTURE(BM_ParseDataFile, daily_rewards_plain, "data/daily_rewards.json", false);
BENCHMARK_CAPTURE(BM_ParseDataFile, daily_rewards_bounded, "data/daily_rewards.json", true);

} // namespace
