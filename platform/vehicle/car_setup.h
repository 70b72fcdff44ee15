#pragma once
// CarSetup: the few numbers that make one car differ from another (size, mass, engine power,
// top speed, wheels), on the root of the base car. When the car is created it lays the parts
// out to fit and derives the rest: collider and model sizes, wheel positions and springs,
// engine torque, gearing and brakes. A derived car template changes only these fields.
#include "platform/engine/engine.h"

#include <string>

namespace vehicle {

class CarController;

struct CarParams {
    std::string name = "BaseCar";
    engine::Vec3 size{1.8f, 1.4f, 4.2f}; // width, height (ground clearance included), length, m
    float mass = 1300;         // kg
    float power = 150;         // peak engine power, kW
    float topSpeed = 220;      // km/h
    float wheelRadius = 0.34f;
    float suspensionDistance = 0.2f;
    float groundClearance = 0.3f;
};

class CarSetup : public engine::Component {
public:
    engine::Vec3 size{1.8f, 1.4f, 4.2f};
    float mass = 1300;
    float power = 150;
    float topSpeed = 220;
    float wheelRadius = 0.34f;
    float suspensionDistance = 0.2f;
    float groundClearance = 0.3f;

    void setParams(const CarParams& p);
    // Lays the car out again (done once on creation).
    void apply();

    static void bind(engine::TypeBuilder<CarSetup>& t);
    void onCreate() override { apply(); }
};

// Peak torque that gives `powerKW` at the best point of the controller's torque curve.
float peakTorqueForPower(const CarController& car, float powerKW);
// A final drive that puts the top gear near the up-shift point at the top speed.
float finalDriveForTopSpeed(const CarController& car, float topSpeedKmh, float wheelRadius);

} // namespace vehicle
