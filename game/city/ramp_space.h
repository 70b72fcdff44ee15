#pragma once
// Where a jump ramp may go, for the ramp buttons offline and online: the strip of road the
// ramp needs ahead of the car must be clear.
#include "platform/engine/engine.h"

#include <optional>
#include <string>

namespace game {

struct RampFootprint {
    float length = 6; // along the road, metres
    float width = 4;
};

// The name of the first thing standing in the ramp's way, or nothing when it fits at `spot`.
// The look goes along the road (the car's heading, level whatever its pitch) at bumper height,
// from the car to the far end of the ramp and at least `reach` metres, down the middle and
// both edges of the ramp. The car itself and trigger volumes are no obstacle.
std::optional<std::string> rampObstacle(engine::World& world, const engine::SceneObject& car, const engine::SceneObject& spot,
                                        float reach, const RampFootprint& ramp);

// The ramp stands level on the road, turned the way the car heads.
engine::Quat rampRotation(const engine::SceneObject& car);

} // namespace game
