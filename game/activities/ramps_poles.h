#pragma once
// Street furniture that reacts to the player.
//   Ramp_Create_Single: the ramp button (tag "RampButton") puts a "Single_Ramp" in front of the
//   car unless something blocks the spot, then rests for 6 seconds.
//   PoleRespawn: a pole a car has pushed away vanishes after `respawntime` and stands again at
//   its place 2 seconds later, with a fresh rigid body.
//   PoleController: switches every street light (tag "LightsNew") by the sun's angle.
//   SunCycle: turns the sun through the day, so the city has nights for the lights.
#include "game/activities/trigger_bodies.h"
#include "platform/engine/engine.h"
#include "platform/ui/ui.h"

#include <optional>
#include <vector>

namespace vehicle {
class CarController;
}

namespace game {

class Ramp_Create_Single : public engine::Component {
public:
    engine::Ref<engine::SceneObject> spawnposcube;
    float RaycastMesafe = 0; // metres of free road needed ahead
    engine::Ref<engine::Button> rampcreator;
    int resetindex = 0;

    void CreateRampScene();
    void RampIndexClear();

    void onStart() override;
    static void bind(engine::TypeBuilder<Ramp_Create_Single>& t);
};

class PoleRespawn : public engine::Component {
public:
    engine::Ref<vehicle::CarController> targetVehicle;
    engine::Vec3 Defaultpos{0};
    float xx = 0, yy = 0, zz = 0;
    float respawntime = 0;
    float RigidybodyWeight = 1;

    void PoleMeshCloser();
    void CreateObjectPole();

    void onStart() override;
    void onTriggerEnter(engine::Collider& col) override;
    void onTriggerExit(engine::Collider& col) override;
    static void bind(engine::TypeBuilder<PoleRespawn>& t);

private:
    TriggerBodies bodies_;
};

// A pole's reach: the trigger volume at the pole's place, handing its events to the pole. It
// stays where the pole stands (a resting volume costs the physics nothing while the street is
// quiet) instead of riding on the pole's body.
class PoleReach : public engine::Component {
public:
    engine::Ref<PoleRespawn> pole;

    void onTriggerEnter(engine::Collider& other) override {
        if (auto* p = pole.get()) p->onTriggerEnter(other);
    }
    void onTriggerExit(engine::Collider& other) override {
        if (auto* p = pole.get()) p->onTriggerExit(other);
    }
    static void bind(engine::TypeBuilder<PoleReach>& t) { t.field("pole", &PoleReach::pole); }
};

class PoleController : public engine::Component {
public:
    std::vector<engine::Ref<engine::SceneObject>> ObjectsNew;
    engine::Ref<engine::SceneObject> Dirlight;

    void PoleCloser();

    void onStart() override;
    void onUpdate() override { PoleCloser(); }
    static void bind(engine::TypeBuilder<PoleController>& t);

    // Night by the sun's x angle in degrees (0 to 360): above 150, or below 0.
    static bool lightsOn(float sunAngle) { return sunAngle > 150 || sunAngle < 0; }

private:
    // The lamp's light and the mesh that draws its beam of light.
    struct Lamp {
        engine::Ref<engine::Component> light, beam;
    };
    std::vector<Lamp> lamps_; // the two switches of each light, found once
    std::optional<bool> lit_; // what the lamps were last switched to; none before the first switch
    uint64_t sunPoseSeen_ = ~uint64_t(0); // the sun's world pose version at the last look
};

// Turns its object (the directional sun) about the world's east-west axis, a full turn every
// `dayLength` seconds, dimming it while it is below the horizon.
class SunCycle : public engine::Component {
public:
    float dayLength = 480; // seconds
    float startAngle = 50; // degrees above the horizon at the scene's start
    float dayIntensity = 1.1f, nightIntensity = 0.15f;

    float angle() const { return angle_; }

    void onStart() override;
    void onUpdate() override;
    static void bind(engine::TypeBuilder<SunCycle>& t);

private:
    static constexpr float kPlaceStepDegrees = 0.1f;
    void place();
    float angle_ = 0, yaw_ = 0;
    float placedAngle_ = 0; // the angle the sun was last placed at
};

} // namespace game
