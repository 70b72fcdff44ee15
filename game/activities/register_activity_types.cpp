/*
 * Registers the mission component types under their string names, which must stay unique and match
 * the names used for lookup.
 */
#include "game/activities/activities.h"

#include "game/activities/mission_system.h"
#include "game/activities/mission_ui_scripts.h"

namespace game {

void registerActivityTypes(engine::TypeRegistry& registry) {
    engine::registerType<MissionUIScripts>(registry, "MissionUIScripts");
    engine::registerType<Mission_System>(registry, "Mission_System");
}

} // namespace game
