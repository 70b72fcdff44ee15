// Cost of one physics step in a city: six four-wheel cars circling among buildings and 200
// trigger volumes, against a ground-only world measured in the same run.
#include "tests/physics/physics_fixture.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

namespace {

using namespace engine;
using namespace physics_fixture;

struct City {
    Scene scene;
    std::vector<Car> cars;
    std::vector<EventLog*> zones;
    size_t heapBytes = 0; // what building the city took

    City(int carCount, int triggerCount, int buildingRows) {
        const size_t before = mallinfo2().uordblks;
        scene.ground(600);
        // Buildings on a grid of blocks, leaving the streets between them open.
        for (int i = 0; i < buildingRows; ++i)
            for (int j = 0; j < 10; ++j)
                scene.box("Building", {-270.0f + 60 * i, 10, -270.0f + 60 * j}, {30, 20, 30});
        // Money zones and checkpoints: flat boxes scattered along the streets.
        for (int k = 0; k < triggerCount; ++k) {
            const float x = -285.0f + 30 * float(k % 20), z = -285.0f + 30 * float(k / 20);
            zones.push_back(&scene.box("Zone", {x, 1, z}, {4, 2, 4}, true).addComponent<EventLog>());
        }
        // Cars circle south of the first row of blocks, each starting in a zone on that row.
        for (int c = 0; c < carCount; ++c) {
            Car car = makeCar(scene, "Car" + std::to_string(c), {-255.0f + 60 * c, 1, -285}, 90);
            cars.push_back(car);
        }
        for (Car& car : cars) {
            car.drive(500);
            car.steer(8);
            car.body->drag = 0.3f;
        }
        heapBytes = mallinfo2().uordblks - before;
        scene.run(2); // settled and moving before timing starts
    }
    void step() { scene.world.physics()->step(0.02); }
};

void BM_StepGroundOnly(benchmark::State& state) {
    City city(0, 0, 0);
    for (auto _ : state) city.step();
}
BENCHMARK(BM_StepGroundOnly)->Unit(benchmark::kMicrosecond);

void BM_StepCity(benchmark::State& state) {
    const int cars = int(state.range(0)), triggers = int(state.range(1));
    City city(cars, triggers, 10);
    for (auto _ : state) city.step();
    state.counters["heap_kB"] = double(city.heapBytes) / 1024.0;
    float speed = 0;
    for (const Car& car : city.cars) speed += glm::length(car.velocity());
    state.counters["mean_car_speed"] = cars ? speed / float(cars) : 0;
    size_t events = 0;
    for (EventLog* z : city.zones) events += z->events.size();
    state.counters["zone_events"] = double(events);
}
BENCHMARK(BM_StepCity)
    ->Args({6, 200})
    ->Args({6, 0})
    ->Args({0, 200})
    ->ArgNames({"cars", "triggers"})
    ->Unit(benchmark::kMicrosecond);

// A whole engine frame around the physics step, as the game runs it.
void BM_FrameCity(benchmark::State& state) {
    City city(6, 200, 10);
    for (auto _ : state) city.scene.world.frame(0.02);
}
BENCHMARK(BM_FrameCity)->Unit(benchmark::kMicrosecond);

void BM_RaycastAcrossCity(benchmark::State& state) {
    City city(6, 200, 10);
    Physics& physics = city.scene.physics();
    int i = 0;
    for (auto _ : state) {
        const float a = float(i++ % 360) * 0.0174533f;
        benchmark::DoNotOptimize(physics.raycast({0, 1.5f, 0}, {std::cos(a), 0, std::sin(a)}, 300));
    }
}
BENCHMARK(BM_RaycastAcrossCity);

} // namespace
