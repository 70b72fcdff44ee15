/*
 * Hands the minimap the object named after the saved car index, such as "Car3" for index 3, once
 * the delay has passed.
 */
#include "game/city/city_mini_map.h"

#include "game/city/city_names.h"
#include "game/profile/profile_keys.h"
#include "platform/engine/reflect.h"

namespace game {

namespace {
constexpr double kFindCarDelay = 1;
}

void CityMiniMap::onStart() {
    if (city::isCityScene(world().sceneName())) invoke("CarReferance", kFindCarDelay);
}

void CityMiniMap::CarReferance() { SetTarget(world().find(city::carName(world().prefs().getInt(keys::currentCar)))); }

void CityMiniMap::bind(engine::TypeBuilder<CityMiniMap>& t) {
    // onStart schedules the method by this name, so the two strings must match.
    t.method("CarReferance", &CityMiniMap::CarReferance);
}

} // namespace game
