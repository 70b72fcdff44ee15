/*
 * Adds the city's script classes to the registry the caller passes in, pairing each class with a
 * text name spelled exactly like it. The string does not follow the C++ name, so renaming a class
 * leaves its registered name as it was.
 */
#include "game/city/car_drifting_game.h"
#include "game/city/car_smooth_follow.h"
#include "game/city/city_mini_map.h"
#include "game/city/city_types.h"
#include "game/city/extra_game_ui_scripts.h"
#include "game/city/get_car_controller.h"
#include "game/city/hud_panel.h"
#include "game/city/spawn_car_manager.h"
#include "game/city/u_interface_controller.h"
#include "platform/engine/reflect.h"

namespace game {

void registerCityTypes(engine::TypeRegistry& registry) {
    engine::registerType<SpawnCarManager>(registry, "SpawnCarManager");
    engine::registerType<CarDriftingGame>(registry, "CarDriftingGame");
    engine::registerType<ExtraGameUIScripts>(registry, "ExtraGameUIScripts");
    engine::registerType<GetCarController>(registry, "GetCarController");
    engine::registerType<UInterfaceController>(registry, "UInterfaceController");
    engine::registerType<CarSmoothFollow>(registry, "CarSmoothFollow");
    engine::registerType<HudPanel>(registry, "HudPanel");
    // The one entry with a second type: CityMiniMap is registered together with minimap::MiniMap.
    engine::registerType<CityMiniMap, minimap::MiniMap>(registry, "CityMiniMap");
}

} // namespace game
