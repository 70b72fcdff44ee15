#include "app/runtime/game_type_modules.h"

#include "game/activities/activities_types.h"
#include "game/city/city_types.h"
#include "game/dressing/dressing.h"
#include "game/menu/menu_types.h"
#include "game/online/online_types.h"
#include "game/profile/profile_types.h"
#include "platform/minimap/minimap.h"
#include "platform/network/network_service.h"
#include "platform/physics/physics.h"
#include "platform/render/render.h"
#include "platform/ui/ui.h"
#include "platform/vehicle/vehicle.h"

namespace runtime {

std::vector<engine::TypeModule> platformTypeModules() {
    return {
        engine::registerRenderTypes,
        engine::registerUiTypes,
        engine::registerPhysicsTypes,
        vehicle::registerVehicleTypes, // after physics: cars stand on its types
        minimap::registerMiniMapTypes,
        network::registerNetworkTypes,
    };
}

std::vector<engine::TypeModule> gameTypeModules() {
    std::vector<engine::TypeModule> modules = platformTypeModules();
    for (engine::TypeModule m : {
             game::registerProfileTypes,
             game::registerMenuTypes,
             game::registerActivityTypes,
             game::registerCityTypes, // after the minimap: its city map builds on it
             game::registerDressingTypes,
             game::registerOnlineTypes, // after the menu and city: it stands on their types
             // Further game script modules register here, one line each.
         })
        modules.push_back(m);
    return modules;
}

} // namespace runtime
