#pragma once
// Checks every value of a plan by building it once in a private world that has copies of the
// game's component types: each field goes through its real conversion, each reference and asset
// name is looked up, and the game's own world sees nothing until all of it fits.
#include "platform/scene/scene_plan.h"
#include "platform/engine/world.h"

namespace scene {

// Throws DataError naming the file, object and field of the first value that does not fit.
void checkPlan(const ScenePlan& plan, engine::World& world);

} // namespace scene
