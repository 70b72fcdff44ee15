#include "platform/vehicle/car_setup.h"

#include "platform/physics/physics.h"
#include "platform/vehicle/car_controller.h"
#include "platform/vehicle/drivetrain.h"
#include "platform/engine/reflect.h"

#include <algorithm>
#include <cmath>

namespace vehicle {

using engine::SceneObject;
using engine::Vec3;

namespace {
constexpr float kPi = 3.14159265f;
// Sizes of the generated meshes the parts draw with ("car-body", "wheel"), so they can be
// scaled to fit.
constexpr Vec3 kBodyMeshSize{1.8f, 1.4f, 4.2f};
constexpr float kWheelMeshRadius = 0.35f;
constexpr float kRestCompression = 0.35f; // share of the travel the springs settle into
// Road tyres: grip peaks at a small slip and falls off gently past it, so a slide is there to be
// caught; a locked or spinning tyre keeps about three quarters of its grip.
constexpr engine::WheelFrictionCurve kRoadTyreForward{0.3f, 1.1f, 0.8f, 0.8f, 1.0f};
constexpr engine::WheelFrictionCurve kRoadTyreSideways{0.2f, 1.05f, 0.5f, 0.85f, 1.0f};
} // namespace

float peakTorqueForPower(const CarController& car, float powerKW) {
    const EngineCurve unit{1.0f, car.idleRPM, car.peakTorqueRPM, car.maxEngineRPM};
    float best = 0;
    for (float rpm = car.idleRPM; rpm <= car.maxEngineRPM; rpm += 50)
        best = std::max(best, engineTorqueAt(unit, rpm) * rpm * 2.0f * kPi / 60.0f);
    return best > 0 ? powerKW * 1000.0f / best : car.maxEngineTorque;
}

float finalDriveForTopSpeed(const CarController& car, float topSpeedKmh, float wheelRadius) {
    if (car.gearRatios.empty() || topSpeedKmh <= 0 || wheelRadius <= 0) return car.finalDrive;
    const float wheelRPM = topSpeedKmh / 3.6f / (2.0f * kPi * wheelRadius) * 60.0f;
    return car.shiftUpRPM * 0.97f / (wheelRPM * car.gearRatios.back());
}

void CarSetup::bind(engine::TypeBuilder<CarSetup>& t) {
    t.field("size", &CarSetup::size)
        .field("mass", &CarSetup::mass)
        .field("power", &CarSetup::power)
        .field("topSpeed", &CarSetup::topSpeed)
        .field("wheelRadius", &CarSetup::wheelRadius)
        .field("suspensionDistance", &CarSetup::suspensionDistance)
        .field("groundClearance", &CarSetup::groundClearance)
        .method("apply", &CarSetup::apply);
}

void CarSetup::setParams(const CarParams& p) {
    size = p.size;
    mass = p.mass;
    power = p.power;
    topSpeed = p.topSpeed;
    wheelRadius = p.wheelRadius;
    suspensionDistance = p.suspensionDistance;
    groundClearance = p.groundClearance;
}

void CarSetup::apply() {
    SceneObject& car = object();
    const float w = size.x, h = size.y, l = size.z, c = groundClearance;
    const float lower = 0.55f * (h - c), cabin = h - c - lower;
    const float r = std::max(0.05f, wheelRadius), travel = std::max(0.01f, suspensionDistance);
    const Vec3 cabinCentre{0, c + lower + cabin / 2, -0.05f * l};
    auto child = [&](const char* path) { return car.findChild(path); };

    if (auto* rb = car.getComponent<engine::Rigidbody>()) rb->mass = mass;
    // Two boxes on the root: the lower body and the cabin. The car's origin is on the ground.
    auto boxes = car.getComponents<engine::BoxCollider>();
    if (boxes.size() > 0) { boxes[0]->center = {0, c + lower / 2, 0}; boxes[0]->size = {w, lower, l}; }
    if (boxes.size() > 1) { boxes[1]->center = cabinCentre; boxes[1]->size = {w * 0.85f, cabin, l * 0.45f}; }

    if (SceneObject* body = child("Body")) body->setLocalScale(Vec3(w, h, l) / kBodyMeshSize);
    if (SceneObject* glass = child("Glass")) {
        glass->setLocalPosition(cabinCentre + Vec3(0, 0.02f, 0));
        glass->setLocalScale({w * 0.8f, cabin * 0.9f, l * 0.4f});
    }
    if (SceneObject* neon = child("NeonProjector")) neon->setLocalScale({w * 1.3f, 1, l * 1.15f});
    if (SceneObject* plate = child("NumberPlate")) plate->setLocalPosition({0, c + lower * 0.4f, -l / 2 - 0.01f});

    // Springs that hold a quarter of the car a third into their travel, damped near critical.
    const float spring = mass * 9.81f / 4.0f / (travel * kRestCompression);
    const float damper = 2.0f * 0.45f * std::sqrt(spring * mass / 4.0f);
    const float track = w / 2 - r * 0.4f, axle = l / 2 - r * 2.2f;
    const struct { const char* name; float x, z; } spots[] = {
        {"FrontLeft", -track, axle}, {"FrontRight", track, axle}, {"RearLeft", -track, -axle}, {"RearRight", track, -axle}};
    for (const auto& s : spots) {
        // The mount is the wheel centre at full compression; at rest the tyre meets y = 0.
        const Vec3 mount{s.x, r + travel * (1 - kRestCompression), s.z};
        if (SceneObject* wo = car.findChild(std::string("Wheels/") + s.name)) {
            wo->setLocalPosition(mount);
            if (auto* wc = wo->getComponent<engine::WheelCollider>()) {
                wc->radius = r;
                wc->suspensionDistance = travel;
                wc->suspensionSpring = {spring, damper, 0.0f};
                wc->forwardFriction = kRoadTyreForward;
                wc->sidewaysFriction = kRoadTyreSideways;
            }
            if (SceneObject* caliper = wo->findChild("Caliper")) {
                caliper->setLocalPosition({s.x < 0 ? 0.08f : -0.08f, -travel * (1 - kRestCompression), r * 0.35f});
                caliper->setLocalScale({0.06f, r * 0.6f, r * 0.45f});
            }
        }
        if (SceneObject* model = car.findChild(std::string("WheelModels/") + s.name)) {
            model->setLocalPosition(mount - Vec3(0, travel * (1 - kRestCompression), 0));
            model->setLocalScale(Vec3(r / kWheelMeshRadius));
        }
    }

    if (auto* ctrl = car.getComponent<CarController>()) {
        ctrl->centerOfMassOffset = {0, -0.15f * h, -0.03f * l};
        if (power > 0) ctrl->maxEngineTorque = peakTorqueForPower(*ctrl, power);
        if (topSpeed > 0) {
            ctrl->maxSpeed = topSpeed;
            ctrl->finalDrive = finalDriveForTopSpeed(*ctrl, topSpeed, r);
        }
        // About 1 g of braking with grip to spare, whatever the car weighs.
        ctrl->brakeTorque = mass * 9.81f * r * 0.35f;
        ctrl->handbrakeTorque = ctrl->brakeTorque * 1.5f;
    }
}

} // namespace vehicle
