// What the world dressing costs a city frame: FreeCityMode1 as the game loads it (its dressed
// start road and the car's lights, blinkers, door and their key scripts) against the same city
// in the same run with every piece of dressing taken out before the first measured frame.
#include "app/runtime/game_world.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr double kFrame = 1.0 / 60;

std::unique_ptr<engine::World> city(bool dressed) {
    auto world = runtime::createGameWorld({});
    world->prefs().setFloat("FuelCapacity", 100);
    world->loadSceneNow("FreeCityMode1");
    world->frames(2, kFrame); // the car is spawned
    if (!dressed) {
        for (const auto& o : world->objects())
            if (o->name() == "CityDressing") world->destroy(*o);
        // The car's body carries nothing but its dressing.
        if (engine::SceneObject* body = world->find("Car0")->findChild("Body"))
            for (engine::SceneObject* part : body->children()) world->destroy(*part);
    }
    world->frames(120, kFrame);
    return world;
}

void run(benchmark::State& state, bool dressed) {
    auto world = city(dressed);
    // Throttle and the hazard lights on, so the car moves and its markers flash.
    world->input().setAxis("Vertical", 0.5f);
    world->input().setKey("t", true);
    world->frame(kFrame);
    world->input().setKey("t", false);
    for (auto _ : state) world->frame(kFrame);
    size_t objects = 0;
    for (const auto& o : world->objects()) objects += !o->removed();
    state.counters["objects"] = double(objects);
}

void BM_CityFrameWithoutDressing(benchmark::State& state) { run(state, false); }
void BM_CityFrameDressed(benchmark::State& state) { run(state, true); }
BENCHMARK(BM_CityFrameWithoutDressing)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CityFrameDressed)->Unit(benchmark::kMicrosecond);

} // namespace
