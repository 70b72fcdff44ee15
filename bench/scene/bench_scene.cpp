// Copies of a 20-object template (pickups and rockets are made this way many times a minute),
// with the files already parsed, and the first copy, which reads, expands and checks them.
#include "scene_test_support.h"

#include <benchmark/benchmark.h>

using namespace scene_testing;

namespace {

// A root and 19 children, each with a script holding a number, a string, an array, a
// reference to the root and a texture.
std::string twentyObjectTemplate() {
    std::string children;
    for (int i = 1; i < 20; ++i) {
        if (i > 1) children += ",";
        children += R"({"id": "part)" + std::to_string(i) + R"(", "position": [)" + std::to_string(i) +
                    R"(, 0, 0], "components": [{"type": "Gauge", "fields": {"speed": )" + std::to_string(i) +
                    R"(, "label": "part", "weights": [1, 2, 3], "target": {"ref": "root"}, "texture": "color/red"}}]})";
    }
    return R"({"format": 1, "objects": [{"id": "root", "components": [{"type": "Gauge"}], "children": [)" + children + "]}]}";
}

struct Fixture {
    TempAssets assets;
    Fixture() { assets.write("templates/Pickup.json", twentyObjectTemplate()); }
};

void BM_InstantiateCachedTemplate(benchmark::State& state) {
    Fixture f;
    auto world = makeWorld(f.assets);
    world->instantiate("Pickup"); // parse and check once
    int live = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(world->instantiate("Pickup", Vec3(1, 0, 1), Quat(1, 0, 0, 0)));
        if (++live == 500) {
            state.PauseTiming();
            for (auto& o : world->objects())
                if (!o->parent()) world->destroy(*o);
            world->frame(0.02);
            live = 0;
            state.ResumeTiming();
        }
    }
    state.SetItemsProcessed(state.iterations() * 20);
}
BENCHMARK(BM_InstantiateCachedTemplate);

// Baseline: the same 20 objects made by hand-written code, no data involved.
void BM_SameObjectsByCode(benchmark::State& state) {
    Fixture f;
    auto world = makeWorld(f.assets);
    auto texture = world->assets().get<Texture>("color/red");
    int live = 0;
    for (auto _ : state) {
        world->beginBatch();
        SceneObject& root = world->createObject("Pickup(Clone)");
        root.addComponent<Gauge>();
        for (int i = 1; i < 20; ++i) {
            SceneObject& part = world->createObject("part" + std::to_string(i), &root);
            part.setLocalPosition(Vec3(float(i), 0, 0));
            Gauge& g = part.addComponent<Gauge>();
            g.speed = float(i);
            g.label = "part";
            g.weights = {1, 2, 3};
            g.target = Ref<SceneObject>(&root);
            g.texture = texture;
        }
        root.setPosition(Vec3(1, 0, 1));
        world->endBatch();
        if (++live == 500) {
            state.PauseTiming();
            for (auto& o : world->objects())
                if (!o->parent()) world->destroy(*o);
            world->frame(0.02);
            live = 0;
            state.ResumeTiming();
        }
    }
    state.SetItemsProcessed(state.iterations() * 20);
}
BENCHMARK(BM_SameObjectsByCode);

void BM_FirstInstantiateReadsAndChecks(benchmark::State& state) {
    Fixture f;
    for (auto _ : state) {
        state.PauseTiming();
        auto world = makeWorld(f.assets);
        state.ResumeTiming();
        benchmark::DoNotOptimize(world->instantiate("Pickup"));
        state.PauseTiming();
        world.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FirstInstantiateReadsAndChecks);

} // namespace
