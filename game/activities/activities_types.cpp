#include "game/activities/activities_types.h"

#include "game/activities/mission_system.h"
#include "game/activities/mission_ui_scripts.h"
#include "platform/engine/reflect.h"

namespace game {

void registerActivityTypes(engine::TypeRegistry& registry) {
    ENGINE_REGISTER_TYPE(registry, MissionUIScripts);
    ENGINE_REGISTER_TYPE(registry, Mission_System);
}

} // namespace game
