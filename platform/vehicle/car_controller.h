#pragma once
// CarController: the vehicle package's driving model on four WheelColliders and the car's
// Rigidbody. Every physics step it turns the driver's controls (the player's input, or values a
// script sets) into engine torque through an automatic gearbox, brakes, handbrake, nitrous
// boost and steering, applies the selected handling preset and the steering assistance, burns
// and saves fuel, and updates the readings the game uses: speed in km/h, engine rpm, gear,
// drifting flag, fuel level, nitrous reserve and damage.
#include "platform/engine/engine.h"
#include "platform/physics/wheel_collider.h"
#include "platform/vehicle/drivetrain.h"
#include "platform/vehicle/vehicle_settings.h"

#include <array>
#include <string>
#include <vector>

namespace vehicle {

class TyreSmoke;

enum class WheelSlot { FrontLeft = 0, FrontRight = 1, RearLeft = 2, RearRight = 3 };
enum class DriveType { FrontWheels = 0, RearWheels = 1, AllWheels = 2 };

inline constexpr float kMinSuspensionDistance = 0.05f; // a travel of 0 or less becomes this
inline constexpr const char* kFuelKey = "FuelCapacity";

class CarController : public engine::Component {
public:
    // ---- wheels (scene-set; found among the children by name when left empty)
    engine::Ref<engine::WheelCollider> frontLeftWheel, frontRightWheel, rearLeftWheel, rearRightWheel;
    engine::Ref<engine::SceneObject> frontLeftWheelModel, frontRightWheelModel, rearLeftWheelModel, rearRightWheelModel;
    engine::Vec3 centerOfMassOffset{0, -0.1f, 0};

    // ---- engine and gearbox
    float maxEngineTorque = 300;
    float idleRPM = 800;
    float peakTorqueRPM = 4500;
    float maxEngineRPM = 7000;
    std::vector<float> gearRatios{3.3f, 2.2f, 1.6f, 1.25f, 1.0f, 0.82f};
    float reverseRatio = 3.2f;
    float finalDrive = 3.6f;
    float shiftUpRPM = 6300;
    float shiftDownRPM = 2600;
    DriveType driveType = DriveType::RearWheels;
    float maxSpeed = 220;        // km/h: no drive torque at or above it (boost allows a little more)
    float maxReverseSpeed = 40;  // km/h
    float brakeTorque = 2500;    // N*m per wheel at full brake
    float handbrakeTorque = 4000; // N*m per rear wheel
    float engineBrakeTorque = 60; // N*m per driven wheel off the throttle
    float downforce = 1.5f;       // N per (m/s)^2
    float airDrag = 0.25f;        // N per (m/s)^2 against the motion
    float drivelineEfficiency = 0.88f; // share of the engine's torque that reaches the wheels

    // ---- driver controls: written from the player's input while the player drives this car,
    // otherwise by whichever script drives it (see drive())
    float throttleInput = 0; // 0..1
    float brakeInput = 0;    // 0..1
    float steerInput = 0;    // -1 (left) .. 1 (right)
    float handbrakeInput = 0; // 0..1
    bool boostInput = false;
    float fuelInput = 1;     // 0..1; 0 starves the engine

    // ---- fuel
    bool fuelConsumption = true;   // the consumption switch
    float fuelConsumptionRate = 0.5f;
    float fuelTankCapacity = 100;
    float fuelTank = 100;          // loaded from "FuelCapacity" when the car starts

    // ---- nitrous
    bool useNitrous = true;
    float nitrous = 100;           // reserve, 0..100
    float nitrousUseRate = 25;     // per second of boost
    float nitrousRefillRate = 4;   // per second while not boosting
    float boostTorqueShare = 0.4f; // extra engine torque while boosting
    float boostAcceleration = 2.5f; // m/s^2 of push on top, which wheelspin cannot eat
    float boostSpeedShare = 0.15f; // how far past maxSpeed a boost may push

    // ---- damage
    bool useDamage = true;
    float damage = 0;              // 0..100
    float damageThreshold = 4;     // m/s of speed lost into a surface that does no harm
    float damagePerImpactSpeed = 2.5f; // damage per m/s lost above the threshold
    bool repairNow = false;        // the repair request; the next physics step repairs the car

    // ---- steering assistance, 0..1 each
    float steerHelperLinearVelocityStrength = 0.1f;  // turns the velocity back along the nose
    float steerHelperAngularVelocityStrength = 0.1f; // pulls the yaw rate to what the wheels ask

    // ---- tyre smoke: one colour per surface type; type 0 is plain road
    std::vector<engine::Color> smokeColors{engine::Color{0.85f, 0.85f, 0.85f, 0.6f}, engine::Color{0.45f, 0.55f, 0.35f, 0.6f},
                                           engine::Color{0.55f, 0.45f, 0.3f, 0.6f}};
    std::vector<std::string> surfaceTags{"", "Grass", "Dirt"}; // ground tag that selects each type
    float smokeSlipThreshold = 0.4f;
    bool smokePreview = false;     // smoke while standing, to show its colour

    bool registerAsPlayerVehicle = false; // enabling the car makes it the player's car

    // ---- readings
    float speed = 0;       // km/h: body speed * 3.6
    float engineRPM = 0;
    int currentGear = 0;   // 0-based forward gear
    bool reversing = false;
    bool engineRunning = true;
    bool driftingNow = false;
    bool grounded = false; // at least one wheel on the ground

    // ---- game-facing operations (also registered by name)
    void SaveFuelCapacty();
    void ResetCarNew();
    void RepairCarOnline() { repairNow = true; }
    void Repair();
    void SaveTuning();
    void LoadTuning();
    void SetFrontSuspensionsDistance(float metres);
    void SetRearSuspensionsDistance(float metres);
    void SetSmokeColor(int surfaceType, engine::Color color);
    void SetSmokePreview(bool on) { smokePreview = on; }

    // Drives the car from one stick reading: vertical forward = throttle, backward = brake and
    // then reverse; horizontal steers. For the player's input and for scripts that drive a car.
    void drive(float vertical, float horizontal, bool handbrake, bool boost);

    // Finds wheels, body and smoke now rather than at start, for callers that come first (a
    // tuning load straight after a spawn).
    void ensureParts();
    engine::WheelCollider* wheel(WheelSlot slot) const;
    // Re-reads the speed from the body now (it is otherwise refreshed each step and frame).
    float refreshSpeed();
    void setSuspensionDistance(WheelSlot slot, float metres);
    float suspensionDistance(WheelSlot slot) const;
    engine::Color smokeColor(int surfaceType) const;
    const Drivetrain& drivetrain() const { return drivetrain_; }
    TyreSmoke* tyreSmoke(WheelSlot slot) const;
    engine::Rigidbody* body() const;

    static void bind(engine::TypeBuilder<CarController>& t);

    void onCreate() override;
    void onEnable() override;
    void onStart() override;
    void onFixedStep() override;
    void onUpdate() override;
    void onCollisionEnter(const engine::Collision& collision) override;

private:
    struct WheelState {
        engine::WheelCollider* collider = nullptr;
        bool grounded = false;
        engine::WheelHit hit;
        float baseSideStiffness = 1, baseForwardStiffness = 1;
    };
    void findParts();
    void readWheels();
    void readPlayerInput();
    void applyEngine(float dt, float forwardSpeed);
    void applyBrakes();
    void applySteering(float dt, float forwardSpeed);
    void applyGrip();
    void applySteeringHelper(float dt, float forwardSpeed);
    void consumeFuel(float dt);
    void steadyInTheAir(engine::Rigidbody& rb, float dt);
    void updateSmoke();
    void checkUpsideDown(float dt);
    int surfaceTypeOf(const engine::WheelHit& hit) const;
    // Wheel torque at which the tyre reaches its peak forward grip under its present load.
    float gripTorque(const WheelState& w) const;
    float gripSteerAngle(float forwardSpeed) const;
    float measureWheelbase() const;

    VehicleSettings* settings_ = nullptr;
    engine::Ref<engine::Rigidbody> body_;
    std::array<WheelState, 4> wheels_{};
    std::array<engine::Ref<TyreSmoke>, 4> smoke_{};
    Drivetrain drivetrain_;
    float currentSteerAngle_ = 0;
    float upsideDownTime_ = 0;
    engine::Vec3 velocityBeforeStep_{0};
    double hitStep_ = -1; // fixed time of the last hit's step, and how hard it was
    float hitImpact_ = 0;
    bool starvedOfFuel_ = false;
    bool playerDriven_ = false;
    float wheelbase_ = 2.6f;
    bool partsFound_ = false;
};

} // namespace vehicle
