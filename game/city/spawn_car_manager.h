#pragma once
// SpawnCarManager: puts the player's chosen car into a single-player city. On start it makes a
// copy of the car's template at one of the start points, names it "Car" + index and has the
// vehicle package load that car's saved tuning (the suspension travel set in the garage).
#include "platform/engine/engine.h"

#include <vector>

namespace game {

class SpawnCarManager : public engine::Component {
public:
    std::vector<engine::Ref<engine::SceneObject>> PositionCar; // start points

    void onStart() override;

    static void bind(engine::TypeBuilder<SpawnCarManager>& t);
};

} // namespace game
