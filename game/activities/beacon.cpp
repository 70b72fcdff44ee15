/*
 * Keeps a minimap marker from onStart to onDestroy and turns a child object in between. The two
 * jobs are independent: without a map the turning still works, and without a child the marker is
 * still placed.
 */
#include "game/activities/beacon.h"

namespace game {

void Beacon::bind(engine::TypeBuilder<Beacon>& t) {
    t.field("spinning", &Beacon::spinning)
        .field("degreesPerSecond", &Beacon::degreesPerSecond)
        .field("markerColor", &Beacon::markerColor)
        .field("markerIcon", &Beacon::markerIcon);
}

void Beacon::onStart() {
    engine::SceneObject* holder = world().findWithTag("MiniMap");
    auto* map = holder ? holder->getComponent<minimap::MiniMap>() : nullptr;
    if (!map) return; // a scene without a map still shows the pickup
    map->AddMarker(&object(), markerColor, markerIcon);
    // Set only once the marker is added, so onDestroy has nothing to remove when no map was found.
    map_ = map;
}

void Beacon::onUpdate() {
    engine::SceneObject* shown = spinning.get();
    if (!shown || degreesPerSecond == 0) return;
    const float dt = float(world().time().deltaTime());
    // The quaternion is rebuilt only when the frame length or the rate changes; 90 degrees a
    // second over 0.02 s gives 1.8 degrees. turnFor_ starts at -1, which no real frame length
    // equals, so the first turn is computed.
    if (dt != turnFor_ || degreesPerSecond != turnRate_) {
        turnFor_ = dt;
        turnRate_ = degreesPerSecond;
        turn_ = glm::angleAxis(glm::radians(degreesPerSecond * dt), engine::Vec3{0, 1, 0});
    }
    // Multiplying from the left turns the child about its parent's vertical axis, even when the
    // child itself is tilted.
    shown->setLocalRotation(turn_ * shown->localRotation());
}

void Beacon::onDestroy() {
    if (auto* map = map_.get()) map->RemoveMarker(object());
}

} // namespace game
