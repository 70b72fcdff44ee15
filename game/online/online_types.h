#pragma once
// The online mode's scripts: lobbies, the room scene, the networked car, chat, and the room's
// pickups and service points.
#include "platform/engine/registry.h"

namespace game {

// Registers every online script. The network, vehicle, minimap, menu and city types must be
// registered first.
void registerOnlineTypes(engine::TypeRegistry& registry);

} // namespace game
