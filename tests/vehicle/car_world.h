#pragma once
// A world with physics, flat ground and the vehicle package, for driving tests and benchmarks.
#include "platform/physics/physics.h"
#include "platform/render/render.h"
#include "platform/ui/ui.h"
#include "platform/vehicle/vehicle.h"
#include "tests/support/type_modules.h"

#include <cmath>

namespace vehicle::testing {

inline engine::WorldConfig carWorldConfig() {
    return testsupport::gameTypesConfig();
}

struct CarWorld {
    engine::World world{carWorldConfig()};
    static constexpr double kStep = 0.02;

    CarWorld() {
        engine::installContentGenerators(world.assets());
        engine::installPhysics(world);
        engine::SceneObject& ground = world.createObject("Ground");
        ground.setPosition({0, -0.5f, 0});
        // Kept modest: Bullet's ray casts against a box lose precision at kilometre sizes.
        ground.addComponent<engine::BoxCollider>().size = {1200, 1, 1200};
        world.prefs().setFloat("FuelCapacity", 100);
    }

    VehicleSettings& settings() { return settingsOf(world); }

    // A car standing on the ground, started and settled on its springs.
    CarController& spawn(const CarParams& params = {}, engine::Vec3 at = {0, 0.1f, 0}, float heading = 0) {
        CarController& car = buildCar(world, params, at, engine::quatFromEulerDegrees({0, heading, 0}));
        run(0.6);
        return car;
    }
    // The player's car: registered, controlled, driven by the world's input.
    CarController& spawnPlayer(const CarParams& params = {}, engine::Vec3 at = {0, 0.1f, 0}) {
        CarController& car = spawn(params, at);
        settings().registerPlayerVehicle(car, true);
        return car;
    }

    void steps(int n) { world.frames(n, kStep); }
    void run(double seconds) { steps(int(std::lround(seconds / kStep))); }
    // Runs until `done` holds or `seconds` of game time pass; true if it held.
    template <class F> bool runUntil(double seconds, F&& done) {
        for (int i = 0, n = int(std::lround(seconds / kStep)); i < n; ++i) {
            world.frame(kStep);
            if (done()) return true;
        }
        return false;
    }
    engine::Input& input() { return world.input(); }
};

inline float forwardSpeed(const CarController& car) {
    return glm::dot(car.body()->velocity(), car.object().forward());
}

} // namespace vehicle::testing
