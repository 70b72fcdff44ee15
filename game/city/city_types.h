#pragma once
// The single-player city's scripts: the car spawner and set-up, the HUD, the chase camera, the
// drift scorer and the city minimap.
#include "platform/engine/registry.h"

namespace game {

// Registers SpawnCarManager, GetCarController, CarDriftingGame, ExtraGameUIScripts,
// UInterfaceController, CarSmoothFollow, HudPanel and CityMiniMap. The minimap's and the vehicle
// package's types must be registered first.
void registerCityTypes(engine::TypeRegistry& registry);

} // namespace game
