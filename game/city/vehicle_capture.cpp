/*
 * Works out which car a collider belongs to and builds on that for triggers: holding one captured
 * car, picking out the local player's car, and counting cars in and out. It also puts up the
 * reward text.
 */
#include "game/city/vehicle_capture.h"

#include "game/menu/canvas_money_gold_text.h"
#include "platform/network/network_view.h"
#include "platform/physics/collider.h"
#include "platform/vehicle/car_controller.h"

namespace game {

namespace {
vehicle::CarController* carOf(engine::Collider& body) {
    return body.object().getComponentInParent<vehicle::CarController>();
}
} // namespace

// The first car in is kept: while it is held, another car's collider still returns the first one.
vehicle::CarController* captureVehicle(engine::Ref<vehicle::CarController>& captured, engine::Collider& other) {
    if (!captured)
        if (vehicle::CarController* car = carOf(other)) captured = car;
    return captured.get();
}

void releaseVehicle(engine::Ref<vehicle::CarController>& captured, engine::Collider& other) {
    if (carOf(other)) captured = nullptr;
}

// A car without a network view counts as the player's own, so the same check works offline.
vehicle::CarController* ownCarOf(engine::Collider& body) {
    vehicle::CarController* car = carOf(body);
    if (!car) return nullptr;
    auto* view = car->object().getComponentInChildren<network::NetworkView>(true);
    return !view || view->isMine() ? car : nullptr;
}

// A car with three colliders gives true, false, false on the way in and false, false, true on the
// way out.
bool CarsInside::enter(const vehicle::CarController* car) {
    if (!car) return false;
    for (auto& [c, n] : counts_)
        if (c == car) return ++n == 1;
    counts_.emplace_back(car, 1);
    return true;
}

bool CarsInside::exit(const vehicle::CarController* car) {
    if (!car) return false;
    for (auto it = counts_.begin(); it != counts_.end(); ++it)
        if (it->first == car) {
            if (--it->second > 0) return false;
            counts_.erase(it);
            return true;
        }
    // An exit with no matching enter reports nothing, so it cannot pass for a car leaving.
    return false;
}

engine::SceneObject* showRewardText(engine::World& world, const std::string& text) {
    engine::SceneObject* container = world.findWithTag("Denemes");
    // Checked before the copy is made, so that no text is left without a parent.
    if (!container) {
        world.log().write("No object tagged \"Denemes\" for the reward text " + text);
        return nullptr;
    }
    engine::SceneObject* copy = world.instantiate("Money_Gold", engine::Vec3{0}, engine::Quat{1, 0, 0, 0});
    if (!copy) return nullptr;
    copy->setParent(container, false);
    // Set after the parent, because local values are relative to it.
    copy->setLocalPosition(engine::Vec3{0});
    copy->setLocalRotation(engine::Quat{1, 0, 0, 0});
    if (auto* script = copy->getComponent<Canvas_Money_Gold_Text>())
        if (script->CurrentText) script->CurrentText->text = text;
    return copy;
}

} // namespace game
