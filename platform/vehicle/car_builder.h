#pragma once
// The base car, built in code: body, glass, four wheels with rims and calipers, neon projector,
// number plate, colliders and the controller. assets/templates/BaseCar.json holds the same car
// as data for the scene loader; CarParams are the values a derived car changes.
#include "platform/engine/engine.h"

#include <string>

namespace vehicle {

class CarController;

struct CarParams {
    std::string name = "BaseCar";
    engine::Vec3 size{1.9f, 1.4f, 4.4f}; // width, height (ground clearance included), length, m
    float mass = 1300;        // kg
    float power = 150;        // peak engine power, kW
    float topSpeed = 220;     // km/h
    float wheelRadius = 0.34f;
    float suspensionDistance = 0.2f;
    float groundClearance = 0.3f;
};

// Peak torque that gives `powerKW` at the best point of the controller's torque curve.
float peakTorqueForPower(const CarController& car, float powerKW);
// A final drive that puts the top gear near the up-shift point at the top speed.
float finalDriveForTopSpeed(const CarController& car, float topSpeedKmh, float wheelRadius);

// Creates the car as a root object at `position`, heading along +Z rotated by `rotation`.
CarController& buildCar(engine::World& world, const CarParams& params, const engine::Vec3& position = engine::Vec3(0),
                        const engine::Quat& rotation = engine::Quat(1, 0, 0, 0));

} // namespace vehicle
