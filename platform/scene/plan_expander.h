#pragma once
// Reads scene and template files into a ScenePlan: template instances expanded in place, base
// templates and overrides applied, data-table values substituted, parents resolved. Structure,
// ids, component types and field names are checked here; field values are checked by building
// the plan once in a scratch world (plan_check.h).
#include "platform/scene/data_files.h"
#include "platform/scene/scene_plan.h"

namespace scene {

// Both throw engine::DataError naming the file, the object and the field.
ScenePlan expandScene(DataFiles& files, const engine::TypeRegistry& types, const std::string& name);
// The template's objects with its root at ScenePlan::root; the template must exist.
ScenePlan expandTemplate(DataFiles& files, const engine::TypeRegistry& types, const std::string& name);

} // namespace scene
