#pragma once
// A world with the dressing scripts, physics and templates built by code, for the dressing tests.
#include "game/dressing/dressing.h"
#include "platform/physics/physics.h"
#include "platform/render/render.h"
#include "platform/ui/ui.h"
#include "platform/vehicle/vehicle.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

namespace dressing_testing {

using namespace engine;

// Templates made by a function: enough for scripts that create copies by name.
struct CodeTemplates : SceneSource {
    std::map<std::string, std::function<void(SceneObject&)>> makers;
    bool hasScene(const std::string&) const override { return false; }
    std::function<void(World&)> prepareScene(const std::string& name) override { throw DataError("no scene " + name); }
    SceneObject* instantiateTemplate(World& world, const std::string& name, SceneObject* parent) override {
        auto it = makers.find(name);
        if (it == makers.end()) return nullptr;
        SceneObject& o = world.createObject(name + "(Clone)", parent);
        it->second(o);
        return &o;
    }
};

struct DressingWorld : ::testing::Test {
    World world{[] {
        WorldConfig c;
        c.modules = {registerRenderTypes, registerUiTypes, registerPhysicsTypes, vehicle::registerVehicleTypes,
                     game::registerDressingTypes};
        return c;
    }()};
    CodeTemplates* templates = nullptr;

    DressingWorld() {
        auto source = std::make_unique<CodeTemplates>();
        templates = source.get();
        world.setSceneSource(std::move(source));
    }

    template <class T> T& add(const std::string& name, SceneObject* parent = nullptr) {
        return world.createObject(name, parent).addComponent<T>();
    }
    // Releases a key: held for one frame, let go in the next, so the frame after sees the release.
    void release(std::initializer_list<const char*> keys, double frameSeconds = 0.02) {
        for (const char* k : keys) world.input().setKey(k, true);
        world.frame(frameSeconds);
        for (const char* k : keys) world.input().setKey(k, false);
        world.frame(frameSeconds);
    }
    // Creates objects as a scene load does: fields first, then the creation hooks.
    template <class F> void build(F&& fill) {
        world.beginBatch();
        fill();
        world.endBatch();
    }
    void run(double seconds, double frameSeconds = 0.02) {
        world.frames(int(std::lround(seconds / frameSeconds)), frameSeconds);
    }
};

} // namespace dressing_testing
