#pragma once
// Every module that registers component types, platform first, then the game's scripts.
#include "platform/engine/registry.h"

#include <vector>

namespace runtime {

std::vector<engine::TypeModule> gameTypeModules();

} // namespace runtime
