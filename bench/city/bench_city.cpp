// The drift scorer's frame cost. Every frame of a drift schedules one more repeating tick, so
// after t seconds some 60·t ticks are pending at 60 frames a second and t of them are due in
// every frame. The baseline is the same car and HUD texts in the same run, not drifting; the
// plain pile is the scorer's scheduling done with one scheduler entry per tick.
#include "game/city/car_drifting_game.h"
#include "game/city/city_types.h"
#include "platform/minimap/minimap.h"
#include "platform/physics/physics.h"
#include "app/runtime/game_world.h"
#include "platform/render/content_cache.h"
#include "platform/ui/ui.h"
#include "platform/vehicle/vehicle.h"
#include "tests/support/type_modules.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

namespace {

constexpr double kFrame = 1.0 / 60;

// The scorer's tick pile on plain repeating calls, for comparison.
struct PlainPile : engine::Component {
    float points = 0;
    void onUpdate() override { invokeRepeating("Tick", 0.1, 1); }
    void Tick() { points += 1; }
    static void bind(engine::TypeBuilder<PlainPile>& t) { t.method("Tick", &PlainPile::Tick); }
};

enum class Scorer { NotDrifting, Drifting, PlainPile };

struct DriftWorld {
    std::unique_ptr<engine::World> world;
    game::CarDriftingGame* drift = nullptr;
    PlainPile* plain = nullptr;

    explicit DriftWorld(Scorer scorer) {
        world = std::make_unique<engine::World>(
            testsupport::gameTypesConfig({[](engine::TypeRegistry& r) { engine::registerType<PlainPile>(r, "PlainPile"); }}));
        for (const char* name : {"CurrentPoint_Text", "CurrentMoney_Text"}) world->createObject(name).addComponent<engine::Text>();
        auto& o = world->createObject("Car3");
        auto& car = o.addComponent<vehicle::CarController>(); // no body: only its drifting flag is read
        if (scorer == Scorer::PlainPile) plain = &o.addComponent<PlainPile>();
        else drift = &o.addComponent<game::CarDriftingGame>();
        world->frame(kFrame);
        car.driftingNow = scorer != Scorer::NotDrifting;
    }
    float points() const { return drift ? drift->currentDriftPoint : plain->points; }
};

// Runs a whole drift of range(0) seconds per iteration; reports the mean frame and the mean
// frame of the drift's last second.
void runDrift(benchmark::State& state, Scorer scorer) {
    const int frames = int(state.range(0)) * 60;
    double lastSecond = 0;
    float points = 0;
    size_t entries = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto w = std::make_unique<DriftWorld>(scorer);
        state.ResumeTiming();
        for (int i = 0; i < frames - 60; ++i) w->world->frame(kFrame);
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < 60; ++i) w->world->frame(kFrame);
        lastSecond += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        points = w->points();
        entries = w->world->pendingInvokes();
        state.PauseTiming();
        w.reset();
        state.ResumeTiming();
    }
    const double n = double(state.iterations());
    state.counters["frame"] = benchmark::Counter(n * frames, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["last_second_frame"] = lastSecond / n / 60;
    state.counters["points"] = points;
    state.counters["scheduler_entries"] = double(entries);
}

void BM_NotDrifting(benchmark::State& state) { runDrift(state, Scorer::NotDrifting); }
void BM_Drift(benchmark::State& state) { runDrift(state, Scorer::Drifting); }
void BM_DriftOnPlainRepeatingCalls(benchmark::State& state) { runDrift(state, Scorer::PlainPile); }
// For scale: a frame of the real first city (physics, the car, the HUD), the car standing.
void BM_CityFrame(benchmark::State& state) {
    auto world = runtime::createGameWorld({});
    world->prefs().setFloat("FuelCapacity", 100);
    world->loadSceneNow("FreeCityMode1");
    world->frames(120, kFrame);
    for (auto _ : state) world->frame(kFrame);
}
BENCHMARK(BM_CityFrame)->Unit(benchmark::kMicrosecond);

// The same city with the car driving in a circle: wheels spinning, the camera following, the
// body moving every step. Each repetition drives the same 1,800 frames from the start.
void BM_CityFrameDriving(benchmark::State& state) {
    constexpr int kFrames = 1800;
    for (auto _ : state) {
        state.PauseTiming();
        auto world = runtime::createGameWorld({});
        world->prefs().setFloat("FuelCapacity", 100);
        world->loadSceneNow("FreeCityMode1");
        world->frames(60, kFrame);
        world->input().setAxis("Vertical", 1);
        world->input().setAxis("Horizontal", 0.4f);
        state.ResumeTiming();
        world->frames(kFrames, kFrame);
        state.PauseTiming();
        world.reset();
        state.ResumeTiming();
    }
    state.counters["frame"] = benchmark::Counter(double(state.iterations()) * kFrames,
                                                 benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_CityFrameDriving)->Unit(benchmark::kMillisecond);

// A player's scene changes in a fresh World: into the garage, then into the city, each with its
// first frame (where the city places the car). "Cold" empties the process's generated content
// first, as at the game's start; warm is every later visit.
void BM_SceneChange(benchmark::State& state) {
    const bool cold = state.range(0) != 0;
    double garage = 0, city = 0;
    auto& content = engine::content::ContentCache::process();
    const size_t limit = content.byteLimit();
    for (auto _ : state) {
        state.PauseTiming();
        auto world = runtime::createGameWorld({});
        world->prefs().setFloat("FuelCapacity", 100);
        if (cold) {
            content.setByteLimit(0);
            content.setByteLimit(limit);
        }
        state.ResumeTiming();
        auto start = std::chrono::steady_clock::now();
        world->loadSceneNow("Garage_Scene");
        world->frame(kFrame);
        auto mid = std::chrono::steady_clock::now();
        world->loadSceneNow("FreeCityMode1");
        world->frame(kFrame);
        auto end = std::chrono::steady_clock::now();
        garage += std::chrono::duration<double>(mid - start).count();
        city += std::chrono::duration<double>(end - mid).count();
        state.PauseTiming();
        world.reset();
        state.ResumeTiming();
    }
    state.counters["garage_ms"] = garage * 1e3 / double(state.iterations());
    state.counters["city_ms"] = city * 1e3 / double(state.iterations());
}
BENCHMARK(BM_SceneChange)->ArgName("cold")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// The first city settled for five seconds (bodies dropped in place come to rest and fall
// asleep), with its activities (pickups, zones, cameras, tasks, poles, street lights, the moving
// sun) or without them: every activity object removed once the scene has started.
std::unique_ptr<engine::World> settledCity(bool activities) {
    auto world = runtime::createGameWorld({});
    world->prefs().setFloat("FuelCapacity", 100);
    world->loadSceneNow("FreeCityMode1");
    world->frames(2, kFrame);
    if (!activities) {
        for (const char* name : {"Activities", "PickupPoints", "PickUpManager", "StreetLights"})
            if (auto* o = world->find(name)) world->destroy(*o);
        for (const auto& o : world->objects())
            if (!o->removed() && !o->parent() && o->name().ends_with("(Clone)") && o->name().rfind("Car", 0) != 0)
                world->destroy(*o);
        if (auto* sun = world->find("Sun"))
            for (const auto& c : sun->components())
                if (c->type().name == "SunCycle") c->setEnabled(false);
    }
    world->frames(300, kFrame);
    return world;
}

size_t liveObjects(engine::World& world) {
    size_t n = 0;
    for (const auto& o : world.objects()) n += !o->removed();
    return n;
}

// The city's frame with and without its activities, in the same run: range(0) 1 keeps them.
// range(1) 0: the car standing. 1: the car driving a slow circle round the start as a player
// would, 30 seconds from a fresh settled city each iteration (an endless circle would, after
// hours, end against something).
void BM_CityFrameActivities(benchmark::State& state) {
    const bool activities = state.range(0) != 0;
    if (state.range(1) == 0) {
        auto world = settledCity(activities);
        for (auto _ : state) world->frame(kFrame);
        state.counters["objects"] = double(liveObjects(*world));
        return;
    }
    constexpr int kFrames = 1800;
    size_t objects = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto world = settledCity(activities);
        objects = liveObjects(*world);
        world->input().setAxis("Vertical", 0.3f);
        world->input().setAxis("Horizontal", 1);
        state.ResumeTiming();
        world->frames(kFrames, kFrame);
        state.PauseTiming();
        world.reset();
        state.ResumeTiming();
    }
    state.counters["objects"] = double(objects);
    state.counters["frame"] = benchmark::Counter(double(state.iterations()) * kFrames,
                                                 benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_CityFrameActivities)->ArgNames({"activities", "driving"})->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMicrosecond);

BENCHMARK(BM_NotDrifting)->Arg(60)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Drift)->Arg(60)->Arg(600)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DriftOnPlainRepeatingCalls)->Arg(60)->Arg(600)->Unit(benchmark::kMillisecond);

} // namespace
