#include "platform/vehicle/car_builder.h"

#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"
#include "platform/physics/wheel_collider.h"
#include "platform/vehicle/car_controller.h"
#include "platform/vehicle/drivetrain.h"

#include <algorithm>
#include <cmath>

namespace vehicle {

using engine::SceneObject;
using engine::Vec3;

float peakTorqueForPower(const CarController& car, float powerKW) {
    const EngineSpec unit{1.0f, car.idleRPM, car.peakTorqueRPM, car.maxEngineRPM};
    float best = 0;
    for (float rpm = car.idleRPM; rpm <= car.maxEngineRPM; rpm += 50)
        best = std::max(best, engineTorqueAt(unit, rpm) * rpm * 2.0f * 3.14159265f / 60.0f);
    return best > 0 ? powerKW * 1000.0f / best : car.maxEngineTorque;
}

float finalDriveForTopSpeed(const CarController& car, float topSpeedKmh, float wheelRadius) {
    if (car.gearRatios.empty() || topSpeedKmh <= 0 || wheelRadius <= 0) return car.finalDrive;
    const float wheelRPM = topSpeedKmh / 3.6f / (2.0f * 3.14159265f * wheelRadius) * 60.0f;
    return car.shiftUpRPM * 0.97f / (wheelRPM * car.gearRatios.back());
}

namespace {

SceneObject& part(engine::World& world, const char* name, SceneObject& parent, Vec3 localPosition) {
    SceneObject& o = world.createObject(name, &parent);
    o.setLocalPosition(localPosition);
    return o;
}

} // namespace

CarController& buildCar(engine::World& world, const CarParams& p, const Vec3& position, const engine::Quat& rotation) {
    world.beginBatch();
    SceneObject& car = world.createObject(p.name);
    car.setPosition(position);
    car.setRotation(rotation);
    car.setTag("Player");

    const float w = p.size.x, h = p.size.y, l = p.size.z, c = p.groundClearance;
    const float lower = 0.55f * (h - c), cabin = h - c - lower;

    auto& body = car.addComponent<engine::Rigidbody>();
    body.mass = p.mass;
    body.angularDrag = 0.1f;

    SceneObject& shell = part(world, "Body", car, {0, c + lower / 2, 0});
    shell.addComponent<engine::BoxCollider>().size = {w, lower, l};
    SceneObject& glass = part(world, "Glass", car, {0, c + lower + cabin / 2, -0.05f * l});
    glass.addComponent<engine::BoxCollider>().size = {w * 0.9f, cabin, l * 0.5f};
    part(world, "NeonProjector", car, {0, c * 0.5f, 0});
    SceneObject& plate = part(world, "NumberPlate", car, {0, c + lower * 0.4f, -l / 2 - 0.01f});
    plate.setLocalEulerAngles({0, 180, 0});

    auto& ctrl = car.addComponent<CarController>();
    ctrl.centerOfMassOffset = {0, -0.25f * h, 0.05f * l};
    ctrl.maxSpeed = p.topSpeed;
    ctrl.maxEngineTorque = peakTorqueForPower(ctrl, p.power);
    ctrl.finalDrive = finalDriveForTopSpeed(ctrl, p.topSpeed, p.wheelRadius);
    // Brakes strong enough for the car's weight: about 1 g with grip to spare.
    ctrl.brakeTorque = p.mass * 9.81f * p.wheelRadius * 0.35f;
    ctrl.handbrakeTorque = ctrl.brakeTorque * 1.5f;

    SceneObject& wheels = part(world, "Wheels", car, {0, 0, 0});
    SceneObject& models = part(world, "WheelModels", car, {0, 0, 0});
    struct Spot { const char* name; float x, z; engine::Ref<engine::WheelCollider> CarController::*collider;
                  engine::Ref<SceneObject> CarController::*model; };
    const float track = w / 2 - p.wheelRadius * 0.4f, axle = l / 2 - p.wheelRadius * 2.2f;
    const Spot spots[] = {
        {"FrontLeft", -track, axle, &CarController::frontLeftWheel, &CarController::frontLeftWheelModel},
        {"FrontRight", track, axle, &CarController::frontRightWheel, &CarController::frontRightWheelModel},
        {"RearLeft", -track, -axle, &CarController::rearLeftWheel, &CarController::rearLeftWheelModel},
        {"RearRight", track, -axle, &CarController::rearRightWheel, &CarController::rearRightWheelModel},
    };
    // Springs sized so the car settles about a third into its travel.
    const float spring = p.mass * 9.81f / 4.0f / (p.suspensionDistance * 0.35f);
    const float damper = 2.0f * 0.45f * std::sqrt(spring * p.mass / 4.0f);
    for (const Spot& s : spots) {
        SceneObject& wo = part(world, s.name, wheels, {s.x, c - 0.05f + p.wheelRadius, s.z});
        auto& wc = wo.addComponent<engine::WheelCollider>();
        wc.radius = p.wheelRadius;
        wc.suspensionDistance = p.suspensionDistance;
        wc.suspensionSpring = {spring, damper, 0.0f};
        wc.forceAppPointDistance = 0.1f;
        wc.mass = 20;
        part(world, "Caliper", wo, {s.x < 0 ? 0.08f : -0.08f, 0, 0.1f});
        SceneObject& model = part(world, s.name, models, wo.localPosition());
        part(world, "Rim", model, {0, 0, 0});
        ctrl.*s.collider = &wc;
        ctrl.*s.model = &model;
    }
    world.endBatch();
    return ctrl;
}

} // namespace vehicle
