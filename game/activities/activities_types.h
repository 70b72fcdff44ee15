#pragma once
// The city activities' scripts.
#include "platform/engine/registry.h"

namespace game {

// MissionUIScripts, Mission_System.
void registerActivityTypes(engine::TypeRegistry& registry);

} // namespace game
