/*
 * Checks the road ahead of a car with three parallel level rays and gives the rotation for a ramp
 * placed there. Both answers rest on the same flattened heading, so the strip tested and the
 * ramp's direction agree.
 */
#include "game/city/ramp_space.h"

#include "platform/physics/physics.h"

#include <algorithm>
#include <cmath>

namespace game {

namespace {
constexpr float kBumperHeight = 0.8f; // metres above the car's origin, which lies at road level

// The car's heading on the road's plane.
engine::Vec3 heading(const engine::SceneObject& car) {
    engine::Vec3 f = car.forward();
    f.y = 0;
    const float n = glm::length(f);
    // A car pointing straight up or down has no level heading; it gets +z instead of a division by
    // almost zero.
    return n > 1e-4f ? f / n : engine::Vec3(0, 0, 1);
}
} // namespace

std::optional<std::string> rampObstacle(engine::World& world, const engine::SceneObject& car, const engine::SceneObject& spot,
                                        float reach, const RampFootprint& ramp) {
    const engine::Vec3 ahead = heading(car);
    const engine::Vec3 side(ahead.z, 0, -ahead.x);
    const engine::Vec3 from = car.position() + engine::Vec3(0, kBumperHeight, 0);
    // A spot 8 m ahead with a 6 m ramp ends at 11 m, which wins over a reach of 10.
    const float farEnd = glm::dot(spot.position() - car.position(), ahead) + ramp.length / 2;
    const float length = std::max(reach, farEnd);
    if (!(length > 0)) return std::nullopt;
    auto& physics = engine::physicsOf(world);
    for (const float offset : {0.f, -ramp.width / 2, ramp.width / 2})
        for (const engine::RaycastHit& hit : physics.raycastAll(from + side * offset, ahead, length)) {
            // The rays start at the car, so its own colliders must be passed over.
            if (!hit.collider || hit.collider->isTrigger) continue;
            const engine::SceneObject& o = hit.collider->object();
            if (&o == &car || o.isChildOf(car)) continue;
            return o.name();
        }
    return std::nullopt;
}

engine::Quat rampRotation(const engine::SceneObject& car) {
    const engine::Vec3 ahead = heading(car);
    return engine::quatFromEulerDegrees({0, glm::degrees(std::atan2(ahead.x, ahead.z)), 0});
}

} // namespace game
