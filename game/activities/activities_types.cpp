/*
 * Enters the component types behind the city's activities in an engine type registry, through one
 * function. The entries are grouped by activity, and every entry hands the macro a class declared
 * in one of the game headers included here. The function keeps no state: its whole effect is on
 * the registry that the caller passes in.
 */
#include "game/activities/activities_types.h"

#include "game/activities/beacon.h"
#include "game/activities/drift_challenge.h"
#include "game/activities/mission_goals.h"
#include "game/activities/mission_system.h"
#include "game/activities/mission_ui_scripts.h"
#include "game/activities/pickups.h"
#include "game/activities/ramps_poles.h"
#include "game/activities/speed_checker.h"
#include "platform/engine/reflect.h"

namespace game {

// Fills only the registry it is given, so a second registry needs its own call. A new activity
// script needs its header above and a line in the list below. The class names go unqualified
// because the function sits in the same namespace.
void registerActivityTypes(engine::TypeRegistry& registry) {
    ENGINE_REGISTER_TYPE(registry, MissionUIScripts);
    ENGINE_REGISTER_TYPE(registry, Mission_System);
    // Pickups and money zones
    ENGINE_REGISTER_TYPE(registry, PickUpManager);
    ENGINE_REGISTER_TYPE(registry, PickUPGame);
    ENGINE_REGISTER_TYPE(registry, Car_Extra_Money);
    ENGINE_REGISTER_TYPE(registry, Car_Extra_Money_Canvas);
    ENGINE_REGISTER_TYPE(registry, DestroySingle);
    ENGINE_REGISTER_TYPE(registry, Beacon);
    // Speed checkers and the drift challenge
    ENGINE_REGISTER_TYPE(registry, SpeedChecker);
    ENGINE_REGISTER_TYPE(registry, SpeedTestCanvas);
    ENGINE_REGISTER_TYPE(registry, CarDrifting);
    ENGINE_REGISTER_TYPE(registry, DriftSpawnController);
    // Tasks
    ENGINE_REGISTER_TYPE(registry, MissionCarParkingScript);
    ENGINE_REGISTER_TYPE(registry, MissionGoalScript);
    ENGINE_REGISTER_TYPE(registry, MissionGoalScript2);
    ENGINE_REGISTER_TYPE(registry, MissionGoalScriptaternative);
    ENGINE_REGISTER_TYPE(registry, MissionGoalScriptaternative2);
    ENGINE_REGISTER_TYPE(registry, MissionUpSystem);
    // The macro is given the class itself, so the doubled letters must stay as in the class
    // declaration.
    ENGINE_REGISTER_TYPE(registry, BusScriptt);
    ENGINE_REGISTER_TYPE(registry, BusScripttFinish);
    ENGINE_REGISTER_TYPE(registry, Mission_Goad);
    ENGINE_REGISTER_TYPE(registry, Mini_MissionScripts);
    ENGINE_REGISTER_TYPE(registry, Motorstartt);
    // Ramps, poles, street lights and the sun
    ENGINE_REGISTER_TYPE(registry, Ramp_Create_Single);
    ENGINE_REGISTER_TYPE(registry, PoleRespawn);
    ENGINE_REGISTER_TYPE(registry, PoleReach);
    ENGINE_REGISTER_TYPE(registry, PoleController);
    ENGINE_REGISTER_TYPE(registry, SunCycle);
}

} // namespace game
