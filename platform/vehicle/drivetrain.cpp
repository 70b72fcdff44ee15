#include "platform/vehicle/drivetrain.h"

#include <algorithm>
#include <cmath>

namespace vehicle {

float engineTorqueAt(const EngineCurve& s, float rpm) {
    if (rpm > s.maxRPM) return 0;
    rpm = std::max(rpm, s.idleRPM);
    // Two half-parabolas meeting at the peak: a usable low end and a gentle fall to the limiter.
    if (rpm <= s.peakTorqueRPM) {
        const float x = (s.peakTorqueRPM - rpm) / std::max(1.0f, s.peakTorqueRPM - s.idleRPM);
        return s.maxTorque * (1.0f - (1.0f - s.idleTorqueShare) * x * x);
    }
    const float x = (rpm - s.peakTorqueRPM) / std::max(1.0f, s.maxRPM - s.peakTorqueRPM);
    return s.maxTorque * (1.0f - (1.0f - s.limiterTorqueShare) * x * x);
}

DrivetrainOutput Drivetrain::step(const EngineCurve& e, const GearboxSpec& box, float wheelRPM, float roadRPM,
                                  float throttle, bool reverse, float fuel, float dt) {
    throttle = std::clamp(throttle, 0.0f, 1.0f);
    running_ = fuel > 0;
    settleTimer_ = std::max(0.0f, settleTimer_ - dt);
    constexpr float kPedalFallRate = 0.5f; // per second
    pedal_ = std::max(throttle, pedal_ - kPedalFallRate * dt);
    if (!reverse && !box.ratios.empty()) {
        gear_ = std::clamp(gear_, 0, int(box.ratios.size()) - 1);
        if (shiftTimer_ > 0) shiftTimer_ = std::max(0.0f, shiftTimer_ - dt);
        else shiftAutomatically(box, roadRPM);
    }
    const float ratio = (reverse ? box.reverseRatio : (box.ratios.empty() ? 1.0f : box.ratios[size_t(gear_)])) * box.finalDrive;

    float target;
    if (!running_) {
        target = std::abs(wheelRPM) * ratio * 0.5f; // a dead engine is only dragged round by the wheels
    } else {
        const float coupled = std::abs(wheelRPM) * ratio;
        // Below idle the clutch slips: the engine revs with the pedal instead of stalling.
        const float slipping = e.idleRPM + throttle * (0.45f * e.maxRPM - e.idleRPM);
        target = shifting() ? std::max(e.idleRPM, coupled) : std::max(coupled, slipping);
        target = std::min(target, e.maxRPM + 150.0f);
    }
    // The crank has inertia; the reading follows the drivetrain quickly but not in one step.
    const float follow = std::clamp(dt * 12.0f, 0.0f, 1.0f);
    rpm_ += (target - rpm_) * follow;

    DrivetrainOutput out;
    out.engineRPM = rpm_;
    if (running_ && !shifting() && throttle > 0) {
        const float torque = engineTorqueAt(e, rpm_) * throttle * std::clamp(fuel, 0.0f, 1.0f) * ratio;
        out.wheelTorque = reverse ? -torque : torque;
    }
    return out;
}

void Drivetrain::shiftAutomatically(const GearboxSpec& box, float roadRPM) {
    constexpr float kSettleTime = 1.0f;
    // Light below a fifth of the pedal, floored above nine tenths.
    const float load = std::clamp((pedal_ - 0.2f) / 0.7f, 0.0f, 1.0f);
    const float upRPM = box.lightShiftUpRPM + (box.shiftUpRPM - box.lightShiftUpRPM) * load;
    const float downRPM = box.lightShiftDownRPM + (box.shiftDownRPM - box.lightShiftDownRPM) * load;
    const float coupled = std::abs(roadRPM) * box.ratios[size_t(gear_)] * box.finalDrive;
    if (coupled > upRPM && gear_ + 1 < int(box.ratios.size()) && (lastShift_ >= 0 || settleTimer_ <= 0)) {
        ++gear_;
        shiftTimer_ = box.shiftTime;
        settleTimer_ = kSettleTime;
        lastShift_ = 1;
    } else if (gear_ > 0 && coupled < downRPM && (lastShift_ <= 0 || settleTimer_ <= 0)) {
        // Only drop a gear when the lower one would not go straight past the up-shift point.
        const float lower = std::abs(roadRPM) * box.ratios[size_t(gear_ - 1)] * box.finalDrive;
        if (lower < upRPM * 0.9f) {
            --gear_;
            shiftTimer_ = box.shiftTime * 0.6f;
            settleTimer_ = kSettleTime;
            lastShift_ = -1;
        }
    }
}

} // namespace vehicle
