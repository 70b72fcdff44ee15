#pragma once
// CarScript: a self-contained car on four wheel colliders, driven straight from the input axes
// ("Vertical" accelerates, "Horizontal" steers, "Jump" brakes), with a five-gear engine sound,
// a brake light and tyre smoke. It needs no car controller of the vehicle package.
#include "platform/engine/engine.h"
#include "platform/physics/physics.h"
#include "platform/render/render.h"
#include "platform/engine/reflect.h"

#include <cmath>
#include <string>
#include <vector>

namespace game {

class CarScript : public engine::Component {
public:
    static constexpr int kWheels = 4;

    std::vector<engine::Ref<engine::WheelCollider>> WCs;  // 0 and 1 steer; all drive and brake
    std::vector<engine::Ref<engine::SceneObject>> Wheels; // the drawn wheels, same order
    engine::Ref<engine::SceneObject> brakeLight;
    engine::Ref<engine::SceneObject> t_CenterOfMass;
    float maxSteerAngle = 30;
    float maxBrakeTorque = 500;
    engine::Ref<engine::AudioSource> highAccel;
    float torque = 200;
    engine::Ref<engine::Rigidbody> r_Rigidbody;
    engine::Ref<engine::Rigidbody> rb;
    float gearLength = 3;
    float lowPitch = 1, highPitch = 6;
    int numGears = 5;
    float rpm = 0;
    int currentGear = 1;
    float currentGearPerc = 0;
    float maxSpeed = 200;
    std::string skidTrailTemplate;
    std::vector<engine::Ref<engine::SceneObject>> skidTrails = std::vector<engine::Ref<engine::SceneObject>>(kWheels);
    std::string smokeTemplate;
    std::vector<engine::Ref<engine::ParticleEffect>> skidSmoke = std::vector<engine::Ref<engine::ParticleEffect>>(kWheels);

    // The speed: `rb`'s velocity (the car's own body when the scene names none) times gearLength.
    float currentSpeed() const;

    void onStart() override;
    void onUpdate() override;
    void Go(float accel, float steer, float brake);
    void CalculateEngineSound();
    void CheckForSkid();
    void StartSkidTrail(int i);

    // Slip (forward or sideways) at which a tyre smokes.
    static constexpr float kSkidSlip = 0.4f;
    static bool isSkidding(const engine::WheelHit& hit) {
        return std::abs(hit.forwardSlip) >= kSkidSlip || std::abs(hit.sidewaysSlip) >= kSkidSlip;
    }

    static void bind(engine::TypeBuilder<CarScript>& t);

private:
    engine::WheelCollider* wheel(int i) const;
};

} // namespace game
