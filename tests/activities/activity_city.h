#pragma once
// A real single-player city from the assets folder with the player's car in it, and the moves
// the activity tests make: the car put somewhere and sent off at a speed, templates placed.
#include "app/runtime/game_world.h"
#include "platform/physics/physics.h"
#include "platform/render/render.h"
#include "platform/ui/ui.h"
#include "platform/vehicle/vehicle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

namespace activitytest {

inline constexpr double kFrame = 1.0 / 60;

struct ActivityCity {
    std::unique_ptr<engine::World> world;
    vehicle::CarController* car = nullptr;

    explicit ActivityCity(const std::string& scene = "FreeCityMode1") {
        runtime::GameOptions options;
        options.assetsDir = CARCITY_ASSETS_DIR;
        world = runtime::createGameWorld(options);
        prefs().setInt("CurrentCar", 0);
        prefs().setInt("MoneyDolar", 1000);
        prefs().setFloat("FuelCapacity", 50);
        world->loadSceneNow(scene);
        EXPECT_EQ(world->lastSceneError(), "");
        frames(2);
        engine::SceneObject* o = world->find("Car0");
        car = o ? o->getComponent<vehicle::CarController>() : nullptr;
        if (!car) throw std::runtime_error("no player car in " + scene);
    }

    store::ProfileStore& prefs() { return world->prefs(); }
    int money() { return prefs().getInt("MoneyDolar"); }
    void frames(int n) { world->frames(n, kFrame); }
    void run(double seconds) { frames(int(std::lround(seconds / kFrame))); }

    engine::SceneObject& object(const std::string& name) {
        engine::SceneObject* o = world->find(name);
        if (!o) throw std::runtime_error("no object " + name);
        return *o;
    }
    template <class T> T& on(const std::string& name) {
        T* c = object(name).getComponent<T>();
        if (!c) throw std::runtime_error(name + " lacks the component");
        return *c;
    }

    // The car at `at` heading along +z rotated by `yaw` degrees, rolling at `kmh`.
    void drive(engine::Vec3 at, float yaw, float kmh) {
        engine::SceneObject& o = car->object();
        o.setPosition(at + engine::Vec3{0, 0.1f, 0});
        o.setEulerAngles({0, yaw, 0});
        const float r = yaw * 3.14159265f / 180;
        o.getComponent<engine::Rigidbody>()->setVelocity(engine::Vec3{std::sin(r), 0, std::cos(r)} * (kmh / 3.6f));
        o.getComponent<engine::Rigidbody>()->setAngularVelocity(engine::Vec3{0});
    }
    // Open ground of the first city with no activity near: where tests put their own copies
    // (in the first city only: elsewhere it may be inside a building).
    static constexpr engine::Vec3 kSpot{140, 0, -40};
    void park() { drive(kSpot + engine::Vec3{0, 0, -30}, 0, 0); }

    engine::SceneObject& place(const std::string& templateName, engine::Vec3 at) {
        engine::SceneObject* o = world->instantiate(templateName, at, engine::Quat{1, 0, 0, 0});
        if (!o) throw std::runtime_error("no template " + templateName);
        return *o;
    }
    engine::Collider& carBody() { return *car->object().getComponentInChildren<engine::Collider>(); }
};

} // namespace activitytest
