// ProfileStore costs on the paths the game runs every frame and at every flush.
#include "platform/store/profile_store.h"
#include "temp_dir.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <string>
#include <thread>
#include <unordered_map>

namespace {

using store::ProfileStore;

// Roughly the keys a played profile holds: balances, settings, five looks and two
// suspension values per car, ownership, missions.
void fillLikeAPlayedProfile(ProfileStore& s) {
    s.setInt("MoneyDolar", 1000);
    s.setInt("Gold", 60);
    s.setInt("RocketGame", 25);
    s.setFloat("FuelCapacity", 100.0f);
    s.setString("UserName", "Player");
    for (int n = 0; n <= 16; ++n) {
        const std::string index = std::to_string(n);
        for (const char* prefix : {"Araba", "ArabaCam", "ArabaTekerlek", "ArabaCaliper", "ArabaNeon", "Car"})
            s.setInt(prefix + index, n);
        s.setFloat("Car" + index + "_FrontSuspensionsDistance", 0.05f);
        s.setFloat("Car" + index + "_RearSuspensionsDistance", 0.05f);
    }
    for (int m = 0; m < 40; ++m) {
        s.setInt("Mission" + std::to_string(m), 1);
        s.setInt("Mission" + std::to_string(m) + "Okey", 1);
    }
}

struct FileStore {
    store::testing::TempDir dir;
    std::unique_ptr<ProfileStore> store = store::openProfileStore(dir / "profile.db").store;
    FileStore() {
        fillLikeAPlayedProfile(*store);
        store->flush();
    }
};

void BM_Baseline_UnorderedMapRead(benchmark::State& state) {
    struct Hash {
        using is_transparent = void;
        size_t operator()(std::string_view k) const noexcept { return std::hash<std::string_view>{}(k); }
    };
    std::unordered_map<std::string, int32_t, Hash, std::equal_to<>> map;
    auto s = store::makeMemoryStore();
    fillLikeAPlayedProfile(*s);
    for (int i = 0; i < 300; ++i) map.emplace("Key" + std::to_string(i), i);
    map.emplace("Gold", 60);
    for (auto _ : state) benchmark::DoNotOptimize(map.find(std::string_view("Gold"))->second);
}
BENCHMARK(BM_Baseline_UnorderedMapRead);

void BM_ReadShortKey(benchmark::State& state) {
    FileStore f;
    for (auto _ : state) benchmark::DoNotOptimize(f.store->getInt("Gold"));
}
BENCHMARK(BM_ReadShortKey);

void BM_ReadComposedKey(benchmark::State& state) {
    FileStore f;
    int n = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(f.store->getInt("Araba" + std::to_string(n)));
        n = (n + 1) % 16;
    }
}
BENCHMARK(BM_ReadComposedKey);

// What the main menu reads each frame: balances, settings, the current car's looks and
// ownership of every car, the keys composed the way the scripts compose them.
void BM_ThirtyReads(benchmark::State& state) {
    FileStore f;
    const ProfileStore& s = *f.store;
    int current = 3;
    for (auto _ : state) {
        int64_t sum = s.getInt("MoneyDolar") + s.getInt("Gold") + s.getInt("RocketGame") + s.getInt("CurrentCar") +
                      s.getInt("AudioPosition") + s.getInt("GamePlayerLevel") + s.getInt("UserNamePanel") +
                      static_cast<int64_t>(s.getString("UserName").size());
        const std::string index = std::to_string(current);
        sum += s.getInt("Araba" + index) + s.getInt("ArabaCam" + index) + s.getInt("ArabaTekerlek" + index) +
               s.getInt("ArabaCaliper" + index) + s.getInt("ArabaNeon" + index) + s.getInt("Mission3") +
               s.getInt("Mission3Okey");
        for (int n = 0; n < 15; ++n) sum += s.getInt("Car" + std::to_string(n));
        benchmark::DoNotOptimize(sum);
    }
    state.counters["reads"] = 30;
}
BENCHMARK(BM_ThirtyReads);

void BM_WriteChangedFloat(benchmark::State& state) {
    FileStore f;
    float fuel = 100.0f;
    for (auto _ : state) {
        fuel -= 0.001f;
        f.store->setFloat("FuelCapacity", fuel);
    }
}
BENCHMARK(BM_WriteChangedFloat);

// Flushes `state.range(0)` changed keys per iteration; only the flush is timed. With `wait`,
// the flush is waited for until committed: what each flush cost the main thread when it
// stored the keys itself, and what a scene load waits for now. Without, it is what a flush
// costs the main thread: copying the keys and handing them over, while the writer stores the
// previous batch as the next keys are written (outside the timing).
void flushChangedKeys(benchmark::State& state, bool wait) {
    FileStore f;
    std::vector<std::string> names;
    for (int i = 0; i < state.range(0); ++i) names.push_back("Car" + std::to_string(i) + "_FrontSuspensionsDistance");
    int32_t value = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (!wait) f.store->flushAndWait();
        ++value;
        for (const std::string& name : names) f.store->setInt(name, value);
        state.ResumeTiming();
        if (wait) f.store->flushAndWait();
        else f.store->flush();
    }
}

void BM_FlushChangedKeys(benchmark::State& state) { flushChangedKeys(state, false); }
// A fixed count: each iteration also waits, untimed, for the writer.
BENCHMARK(BM_FlushChangedKeys)->Arg(1)->Arg(10)->Arg(1000)->Iterations(2000)->Unit(benchmark::kMicrosecond);

void BM_FlushAndWaitChangedKeys(benchmark::State& state) { flushChangedKeys(state, true); }
BENCHMARK(BM_FlushAndWaitChangedKeys)->Arg(1)->Arg(10)->Arg(1000)->Unit(benchmark::kMicrosecond);

// Times `step` 3,000 times and reports the mean and the worst. With range(0) set, each step
// follows a pause of 250 µs, so that the writer has stored the last batch (as in play, where
// flushes are half a second apart); without, the steps come back to back.
template <class Step>
void worstOf3000(benchmark::State& state, Step&& step) {
    double worst = 0.0, total = 0.0;
    int64_t steps = 0;
    for (auto _ : state) {
        for (int i = 0; i < 3000; ++i) {
            if (state.range(0)) std::this_thread::sleep_for(std::chrono::microseconds(250));
            const auto start = std::chrono::steady_clock::now();
            step(i);
            const double micros = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
            worst = std::max(worst, micros);
            total += micros;
            ++steps;
        }
    }
    state.counters["mean_us"] = total / static_cast<double>(steps);
    state.counters["worst_us"] = worst;
}

// The baseline: the worst of 3,000 reads, the stalls that the machine itself causes (other
// threads and processes taking the core).
void BM_ReadWorstCase(benchmark::State& state) {
    FileStore f;
    worstOf3000(state, [&](int) { benchmark::DoNotOptimize(f.store->getInt("MoneyDolar")); });
}
BENCHMARK(BM_ReadWorstCase)->Arg(0)->Arg(1)->Iterations(1)->Repetitions(15)->Unit(benchmark::kMillisecond);

// A long drive: fuel and money change and tick flushes them, 3,000 times, while the writer
// commits and checkpoints beside it: the cost of each flush on the main thread.
void BM_TickFlushWorstCase(benchmark::State& state) {
    FileStore f;
    float fuel = 100.0f;
    worstOf3000(state, [&](int i) {
        fuel -= 0.01f;
        f.store->setFloat("FuelCapacity", fuel);
        f.store->setInt("MoneyDolar", i);
        f.store->tick(store::kFlushIntervalSeconds);
    });
}
BENCHMARK(BM_TickFlushWorstCase)->Arg(0)->Arg(1)->Iterations(1)->Repetitions(15)->Unit(benchmark::kMillisecond);

} // namespace
