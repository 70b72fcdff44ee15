#pragma once
// Critically damped spring smoothing, as the chase camera uses it: a value eases towards a
// target over about `smoothTime` seconds without overshooting, keeping its rate between calls.
#include <algorithm>
#include <cmath>

namespace game::city {

inline float smoothDamp(float current, float target, float& rate, float smoothTime, float dt) {
    const float omega = 2.0f / std::max(0.0001f, smoothTime);
    const float x = omega * dt;
    const float e = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    const float change = current - target;
    const float t = (rate + omega * change) * dt;
    rate = (rate - omega * t) * e;
    float result = target + (change + t) * e;
    // Never past the target, as seen from where the value started.
    if ((target > current && result > target) || (target < current && result < target)) {
        result = target;
        rate = 0;
    }
    return result;
}

// The signed difference from `current` to `target` in degrees, wrapped into -180..180.
inline float deltaAngle(float current, float target) {
    float d = std::fmod(target - current, 360.0f);
    if (d < 0) d += 360.0f;
    if (d > 180.0f) d -= 360.0f;
    return d;
}

// smoothDamp along the shorter way round the circle.
inline float smoothDampAngle(float current, float target, float& rate, float smoothTime, float dt) {
    return smoothDamp(current, current + deltaAngle(current, target), rate, smoothTime, dt);
}

} // namespace game::city
