#pragma once
// Creates a plan's objects in a world: all objects, then parents, then components, then field
// values, so a reference may point forwards and a component reference finds its component.
// Run inside a batch: scripts wake once every value is in place.
#include "platform/scene/scene_plan.h"
#include "platform/engine/world.h"

#include <functional>
#include <optional>

namespace scene {

// Told about a value that could not be written, with the file, object and field.
using BuildErrorSink = std::function<void(const std::string& message)>;

// Returns the created objects in plan order. Roots go under `parent` when given; `rootName`
// renames the plan's root (copies of templates are "<Name>(Clone)").
std::vector<engine::SceneObject*> buildPlan(engine::World& world, engine::AssetLibrary& assets, const ScenePlan& plan,
                                            engine::SceneObject* parent, const std::string* rootName,
                                            const BuildErrorSink& onError);

} // namespace scene
