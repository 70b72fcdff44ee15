// ProfileStore costs on the paths the game runs every frame and at every flush.
#include "platform/store/profile_store.h"
#include "temp_dir.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <string>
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

void BM_FlushChangedKeys(benchmark::State& state) {
    FileStore f;
    const int keys = static_cast<int>(state.range(0));
    std::vector<std::string> names;
    for (int i = 0; i < keys; ++i) names.push_back("Bulk" + std::to_string(i));
    int32_t value = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ++value;
        for (const std::string& name : names) f.store->setInt(name, value);
        state.ResumeTiming();
        f.store->flush();
    }
}
BENCHMARK(BM_FlushChangedKeys)->Arg(1)->Arg(10)->Arg(1000)->Unit(benchmark::kMicrosecond);

// A long drive: fuel and money change and tick flushes them, thousands of times. The mean
// is the usual cost on the main thread, the worst case includes SQLite's WAL checkpoints.
void BM_TickFlushWorstCase(benchmark::State& state) {
    FileStore f;
    double worst = 0.0, total = 0.0;
    int64_t flushes = 0;
    float fuel = 100.0f;
    for (auto _ : state) {
        for (int i = 0; i < 3000; ++i) {
            fuel -= 0.01f;
            f.store->setFloat("FuelCapacity", fuel);
            f.store->setInt("MoneyDolar", i);
            const auto start = std::chrono::steady_clock::now();
            f.store->tick(store::kFlushIntervalSeconds);
            const double micros = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
            worst = std::max(worst, micros);
            total += micros;
            ++flushes;
        }
    }
    state.counters["mean_us"] = total / static_cast<double>(flushes);
    state.counters["worst_us"] = worst;
}
BENCHMARK(BM_TickFlushWorstCase)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
