/*
 * Makes the loading scene's script known to the type registry that is passed in.
 */
#include "game/profile/profile_types.h"

#include "game/profile/load_garage_system.h"
#include "platform/engine/reflect.h"

namespace game {

void registerProfileTypes(engine::TypeRegistry& registry) {
    ENGINE_REGISTER_TYPE(registry, LoadGarageSystem);
}

} // namespace game
