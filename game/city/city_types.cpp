/*
 * Makes the city's components known to the engine's type registry under their class names, and
 * holds the binding of HudPanel next to the registrations.
 */
#include "game/city/city_types.h"

#include "game/city/car_drifting_game.h"
#include "game/city/car_smooth_follow.h"
#include "game/city/city_mini_map.h"
#include "game/city/extra_game_ui_scripts.h"
#include "game/city/get_car_controller.h"
#include "game/city/hud_panel.h"
#include "game/city/spawn_car_manager.h"
#include "game/city/u_interface_controller.h"
#include "platform/engine/reflect.h"

namespace game {

void registerCityTypes(engine::TypeRegistry& registry) {
    ENGINE_REGISTER_TYPE(registry, SpawnCarManager);
    ENGINE_REGISTER_TYPE(registry, CarDriftingGame);
    ENGINE_REGISTER_TYPE(registry, ExtraGameUIScripts);
    ENGINE_REGISTER_TYPE(registry, GetCarController);
    ENGINE_REGISTER_TYPE(registry, UInterfaceController);
    ENGINE_REGISTER_TYPE(registry, CarSmoothFollow);
    ENGINE_REGISTER_TYPE(registry, HudPanel);
    // The extra argument names the base class, which CityMiniMap builds on.
    ENGINE_REGISTER_TYPE(registry, CityMiniMap, minimap::MiniMap);
}

// Exposes both methods by name; the panel has no fields bound here.
void HudPanel::bind(engine::TypeBuilder<HudPanel>& t) {
    t.method("Open", &HudPanel::Open).method("Close", &HudPanel::Close);
}

} // namespace game
