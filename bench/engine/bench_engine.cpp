// Per-frame engine costs: hook dispatch over many objects, and the deferred-call scheduler.
#include "platform/engine/engine.h"
#include "platform/engine/reflect.h"

#include <benchmark/benchmark.h>

using namespace engine;

namespace {

struct Spinner : Component {
    float angle = 0;
    void onUpdate() override { angle += 90.0f * float(world().time().deltaTime()); }
    void Tick() { angle += 1; }
    static void bind(TypeBuilder<Spinner>& t) { t.field("angle", &Spinner::angle).method("Tick", &Spinner::Tick); }
};

struct Idle : Component {};

void registerBenchTypes(TypeRegistry& r) {
    registerType<Spinner>(r, "Spinner");
    registerType<Idle>(r, "Idle");
}

WorldConfig config() {
    WorldConfig c;
    c.modules = {registerBenchTypes};
    return c;
}

// Baseline: a frame with no objects at all.
void BM_EmptyFrame(benchmark::State& state) {
    World world(config());
    for (auto _ : state) world.frame(1.0 / 60);
}
BENCHMARK(BM_EmptyFrame);

// 1,000 objects, each with an update hook (and one idle component the frame must not pay for).
void BM_Frame1000Objects(benchmark::State& state) {
    World world(config());
    for (int i = 0; i < 1000; ++i) {
        auto& o = world.createObject("Obj" + std::to_string(i));
        o.addComponent<Spinner>();
        o.addComponent<Idle>();
    }
    world.frame(1.0 / 60);
    for (auto _ : state) world.frame(1.0 / 60);
    state.counters["objects"] = 1000;
}
BENCHMARK(BM_Frame1000Objects);

// Scheduling a deferred call by name and letting it run.
void BM_InvokeScheduleAndRun(benchmark::State& state) {
    World world(config());
    auto& s = world.createObject("S").addComponent<Spinner>();
    const int perFrame = int(state.range(0));
    for (auto _ : state) {
        for (int i = 0; i < perFrame; ++i) s.invoke("Tick", 0);
        world.frame(1.0 / 60);
    }
    state.SetItemsProcessed(state.iterations() * perFrame);
}
BENCHMARK(BM_InvokeScheduleAndRun)->Arg(1)->Arg(100)->Arg(1000);

// A frame while thousands of repeating calls are pending but not yet due.
void BM_FrameWithPendingRepeatingCalls(benchmark::State& state) {
    World world(config());
    auto& s = world.createObject("S").addComponent<Spinner>();
    for (int i = 0; i < state.range(0); ++i) s.invokeRepeating("Tick", 1e9 + i, 1.0); // never due during the run
    world.frame(1.0 / 60);
    for (auto _ : state) world.frame(1.0 / 60);
}
BENCHMARK(BM_FrameWithPendingRepeatingCalls)->Arg(1000)->Arg(10000);

// Lookups by name and tag, as scripts do every frame.
void BM_FindByName(benchmark::State& state) {
    World world(config());
    for (int i = 0; i < 1000; ++i) world.createObject("Obj" + std::to_string(i)).setTag(i % 10 ? "Untagged" : "Denemes");
    for (auto _ : state) {
        benchmark::DoNotOptimize(world.find("Obj500"));
        benchmark::DoNotOptimize(world.findWithTag("Denemes"));
    }
}
BENCHMARK(BM_FindByName);

} // namespace
