#include "game/profile/profile_types.h"

#include "game/profile/load_garage_system.h"

namespace game {

void registerProfileTypes(engine::TypeRegistry& registry) {
    engine::registerType<LoadGarageSystem>(registry, "LoadGarageSystem");
}

} // namespace game
