#pragma once
// World dressing: the small scripts on car parts and city props that make them alive.
#include "platform/engine/registry.h"

namespace game {

// The car-part toggles, blinkers and neon projector; the city material scripts; the animated
// props, screen reducers, utility scripts and CarScript.
void registerDressingTypes(engine::TypeRegistry& registry);

} // namespace game
