#pragma once
// A long flat straight for driving measurements: the game's own car templates on 12 km of
// road, 2 m walls along both sides and one across the road near its far end. Everything runs in game time
// at one physics step a frame.
#include "platform/physics/physics.h"
#include "app/runtime/game_world.h"
#include "platform/vehicle/vehicle.h"

#include <cmath>
#include <memory>
#include <string>

namespace drivetest {

inline constexpr double kStep = 0.02;
inline constexpr float kTrackStart = -6000, kTrackEnd = 6000, kHalfWidth = 40;
inline constexpr float kEndWall = kTrackEnd - 100; // the road goes on behind it

struct Track {
    std::unique_ptr<engine::World> world;
    vehicle::CarController* car = nullptr;

    explicit Track(int carIndex, float travel = 0.05f, int preset = 0, float rearTravel = -1) {
        world = runtime::createGameWorld({});
        world->addSceneBuilder("DrivingTrack", [](engine::World& w) {
            // Tiles of 1 km: ray casts against one box kilometres long lose precision.
            for (float z = kTrackStart; z < kTrackEnd; z += 1000) {
                auto& tile = w.createObject("Road");
                tile.setPosition({0, -0.5f, z + 500});
                tile.addComponent<engine::BoxCollider>().size = {2 * kHalfWidth, 1, 1000};
            }
            auto wall = [&](engine::Vec3 at, engine::Vec3 size) {
                auto& o = w.createObject("Wall");
                o.setPosition(at);
                o.addComponent<engine::BoxCollider>().size = size;
            };
            wall({-kHalfWidth, 1, 0}, {1, 2, kTrackEnd - kTrackStart});
            wall({kHalfWidth, 1, 0}, {1, 2, kTrackEnd - kTrackStart});
            wall({0, 1, kEndWall}, {2 * kHalfWidth, 2, 2}); // as thick as the city's barriers
        });
        world->prefs().setFloat("FuelCapacity", 100);
        world->prefs().setInt("CurrentCar", carIndex);
        const std::string name = "Car" + std::to_string(carIndex);
        world->prefs().setFloat(name + "_FrontSuspensionsDistance", travel);
        world->prefs().setFloat(name + "_RearSuspensionsDistance", rearTravel >= 0 ? rearTravel : travel);
        world->loadSceneNow("DrivingTrack");
        engine::SceneObject* o = world->instantiate(name, {0, 0.1f, kTrackStart + 20}, engine::Quat(1, 0, 0, 0));
        o->setName(name);
        car = o->getComponent<vehicle::CarController>();
        car->LoadTuning();
        car->fuelConsumption = false;
        auto& settings = vehicle::settingsOf(*world);
        settings.selectPreset(preset);
        settings.playerControl = false;
        run(1.0);
    }

    void step() { world->frame(kStep); }
    void run(double seconds) { world->frames(int(std::lround(seconds / kStep)), kStep); }
    double time() const { return world->time().time(); }
    float speed() const { return car->speed; }
    engine::Vec3 position() const { return car->object().position(); }
    float heading() const { return car->object().eulerAngles().y; }

    // Lowest point of the car's body boxes above the road (y = 0).
    float clearance() const {
        float lowest = 1e9f;
        for (auto* box : car->object().getComponents<engine::BoxCollider>())
            for (int i = 0; i < 8; ++i) {
                const engine::Vec3 corner = box->center + box->size * 0.5f *
                    engine::Vec3(i & 1 ? 1 : -1, i & 2 ? 1 : -1, i & 4 ? 1 : -1);
                lowest = std::min(lowest, car->object().transformPoint(corner).y);
            }
        return lowest;
    }
};

// Heading difference in degrees, -180..180.
inline float headingDelta(float from, float to) {
    float d = std::fmod(to - from + 540.0f, 360.0f) - 180.0f;
    return d;
}

} // namespace drivetest
