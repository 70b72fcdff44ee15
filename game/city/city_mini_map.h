#pragma once
// CityMiniMap: the minimap of the single-player cities. One second into a city scene it
// follows the player's car by name ("Car" + the selected car index), the name the spawner has
// given the car by then; in other scenes its target is left to the scene.
#include "platform/minimap/minimap.h"

namespace game {

class CityMiniMap : public minimap::MiniMap {
public:
    void CarReferance();

    void onStart() override;

    static void bind(engine::TypeBuilder<CityMiniMap>& t);
};

} // namespace game
