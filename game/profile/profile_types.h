#pragma once
// The profile module's scripts, registered by name for the scene loader and the driver.
#include "platform/engine/registry.h"

namespace game {

// Registers LoadGarageSystem.
void registerProfileTypes(engine::TypeRegistry& registry);

} // namespace game
