#pragma once
// Every module that registers component types, platform first, then the game's scripts.
#include "platform/engine/registry.h"

#include <vector>

namespace runtime {

// The platform's component types (render, UI, physics, vehicle, minimap), in registration order.
std::vector<engine::TypeModule> platformTypeModules();
// The platform's, then every game folder's.
std::vector<engine::TypeModule> gameTypeModules();

} // namespace runtime
