#pragma once
// Small rules of the car controller that scripts depend on exactly; kept apart from the physics
// so their edges can be checked directly.

namespace vehicle {

// The drifting flag after one physics step: no slide (rear-right sideways slip of at most 0.25)
// clears it; a slide above 10 km/h sets it unless the car is reversing; at 10 km/h or less a
// slide leaves it as it was, so a drift does not flicker off as the car slows through a spin.
inline bool nextDriftingFlag(bool previous, float rearRightSidewaysSlip, float speedKmh, bool reversing) {
    const float slip = rearRightSidewaysSlip < 0 ? -rearRightSidewaysSlip : rearRightSidewaysSlip;
    if (slip <= 0.25f) return false;
    if (speedKmh <= 10.0f) return previous;
    return !reversing;
}

// Fuel left after one consumption step: rpm / 10000 * rate * dt is burnt, then the level is kept
// inside the tank.
inline float fuelAfterStep(float level, float engineRPM, float rate, float dt, float capacity) {
    level -= engineRPM / 10000.0f * rate * dt;
    return level < 0 ? 0 : (level > capacity ? capacity : level);
}

// Pedals from one "Vertical" reading: forward is throttle; backward brakes while the car still
// rolls forward and then engages reverse (and the mirror image while in reverse).
struct Pedals {
    float throttle = 0;
    float brake = 0;
    bool reverse = false;
};
inline constexpr float kGearChangeSpeed = 1.0f; // m/s: slower than this the box may swap direction

inline Pedals pedalsFromVertical(float vertical, float forwardSpeed, bool wasReversing) {
    Pedals p;
    p.reverse = wasReversing;
    if (vertical > 0) {
        if (wasReversing && forwardSpeed < -kGearChangeSpeed) p.brake = vertical;
        else { p.reverse = false; p.throttle = vertical; }
    } else if (vertical < 0) {
        if (!wasReversing && forwardSpeed > kGearChangeSpeed) p.brake = -vertical;
        else { p.reverse = true; p.throttle = -vertical; }
    }
    return p;
}

} // namespace vehicle
