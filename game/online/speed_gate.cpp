/*
 * Runs the speed test at a gate and pays for it. A trigger entry is narrowed to the first collider
 * of the local player's own car, then to a captured car whose network view is local. Only then is
 * the speed judged, the result panel filled and the money added. The exit handler closes the pass
 * so that a later entry can count as a new test.
 */
#include "game/online/speed_gate.h"

#include "game/city/vehicle_capture.h"
#include "game/profile/balance.h"
#include "game/profile/profile_keys.h"
#include "platform/network/network_service.h"
#include "platform/vehicle/car_controller.h"

namespace game {

void SpeedTestNetlyn::onTriggerEnter(engine::Collider& other) {
    // Runs for any collider, before the own-car filter, so the gate changes owner even when no
    // test follows.
    if (auto* view = object().getComponent<network::NetworkView>()) view->transferOwnershipToLocal();
    // One pass of the own car is one test, however many of its colliders come through.
    vehicle::CarController* own = ownCarOf(other);
    if (!own || !inside_.enter(own)) return;
    vehicle::CarController* car = captureVehicle(targetVehicle, other);
    if (car != own) return;
    auto* carView = car->object().getComponentInChildren<network::NetworkView>(true);
    if (!carView || !carView->isMine()) return;
    // Reaching the limit exactly is a win: with SpeedCheck 120, a speed of 120 pays and 119.9 does
    // not. A loss still shows the panel.
    const bool win = car->speed >= SpeedCheck;
    engine::SceneObject* panel = world().instantiate("SpeedTestCanvas", engine::Vec3(0), engine::Quat(1, 0, 0, 0));
    auto* texts = panel ? panel->getComponent<SpeedTestCanvas>() : nullptr;
    if (panel)
        if (engine::SceneObject* container = world().findWithTag("SpeedRef")) {
            panel->setParent(container, false);
            panel->setLocalPosition(engine::Vec3(0));
            panel->setLocalRotation(engine::Quat(1, 0, 0, 0));
        }
    if (texts) texts->show(SpeedResultTexts::of(win, car->speed, AddMoney));
    if (win) profile::addToBalance(world().prefs(), keys::moneyDolar, AddMoney);
}

void SpeedTestNetlyn::onTriggerExit(engine::Collider& other) {
    // The target is dropped only when exit() returns true and it still refers to this same car.
    if (vehicle::CarController* own = ownCarOf(other); own && inside_.exit(own) && targetVehicle.get() == own) targetVehicle = nullptr;
}

void SpeedTestNetlyn::bind(engine::TypeBuilder<SpeedTestNetlyn>& t) {
    t.field("targetVehicle", &SpeedTestNetlyn::targetVehicle)
        .field("SpeedCheck", &SpeedTestNetlyn::SpeedCheck)
        .field("AddMoney", &SpeedTestNetlyn::AddMoney);
}

} // namespace game
