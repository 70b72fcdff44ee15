#pragma once
// The engine and gearbox of a car, without physics: torque from rpm, rpm from the wheels,
// automatic shifting. The car controller feeds it wheel speed and pedal, and hands the
// resulting torque to the driven wheels.
#include <vector>

namespace vehicle {

struct EngineCurve {
    float maxTorque = 300;     // N*m at peakTorqueRPM
    float idleRPM = 800;
    float peakTorqueRPM = 4500;
    float maxRPM = 7000;       // rev limiter
    // Torque as a share of maxTorque at idle and at the limiter; a rounded curve between.
    float idleTorqueShare = 0.55f;
    float limiterTorqueShare = 0.7f;
};

struct GearboxSpec {
    std::vector<float> ratios{3.3f, 2.2f, 1.6f, 1.25f, 1.0f, 0.82f};
    float reverseRatio = 3.2f;
    float finalDrive = 3.6f;
    // Shift points with the pedal floored; with a light pedal the box shifts at the light ones,
    // and between the two it follows the pedal.
    float shiftUpRPM = 6300;
    float shiftDownRPM = 2600;
    float lightShiftUpRPM = 2900;
    float lightShiftDownRPM = 1900;
    float shiftTime = 0.25f;   // seconds without drive while a gear changes
};

// Torque the engine gives at `rpm` with the throttle fully open (0 above the limiter).
float engineTorqueAt(const EngineCurve& curve, float rpm);

struct DrivetrainOutput {
    float wheelTorque = 0; // total N*m at the driven axle(s), signed: negative drives backwards
    float engineRPM = 0;
};

class Drivetrain {
public:
    // One step. `wheelRPM` is the mean spin of the driven wheels (signed), `roadRPM` the spin
    // they would have rolling freely at the car's speed (the gearbox shifts on it, so wheelspin
    // does not make it hunt), `throttle` 0..1, `reverse` selects the reverse gear, `fuel` 0..1
    // (0 starves the engine).
    DrivetrainOutput step(const EngineCurve& engine, const GearboxSpec& box, float wheelRPM, float roadRPM, float throttle,
                          bool reverse, float fuel, float dt);

    int gear() const { return gear_; }          // 0-based forward gear; meaningless in reverse
    bool shifting() const { return shiftTimer_ > 0; }
    bool running() const { return running_; }
    float rpm() const { return rpm_; }
    void reset() { gear_ = 0; shiftTimer_ = 0; settleTimer_ = 0; rpm_ = 0; running_ = true; pedal_ = 0; }

private:
    void shiftAutomatically(const GearboxSpec& box, float roadRPM);
    // The pedal the shift points follow: it rises with the foot at once (a kick-down), and falls
    // slowly, so that easing off for a moment does not shift up.
    float pedal_ = 0;
    int gear_ = 0;
    float shiftTimer_ = 0;
    float settleTimer_ = 0; // after a shift, no shift back the other way until it runs out
    int lastShift_ = 0;     // +1 up, -1 down
    float rpm_ = 0;
    bool running_ = true;
};

} // namespace vehicle
