/*
 * Spreads the room's pickups and serves cars that stand in a trigger. The paid stations share one
 * flow: a physics step inside the trigger captures the player's own car, shows the panel while
 * there is no answer, and after a yes serves the car and charges for the visit. The derived
 * stations supply only the price, the mission flag and the effect on the car. Driving out clears
 * the answer and the payment mark, so the next visit asks and charges anew.
 */
#include "game/online/service_points.h"

#include <algorithm>

#include "game/city/vehicle_capture.h"
#include "game/profile/profile_keys.h"
#include "platform/network/network_service.h"
#include "platform/physics/collider.h"
#include "platform/vehicle/car_controller.h"

namespace game {

namespace {
// These values are what YesOrNo stores in yesindex, so the panel's controls must pass the same
// numbers.
enum Answer { kUnanswered = 0, kYes = 1, kNo = 2 };

// Points are drawn with repetition, so a count of 10 over 4 points puts several objects on the
// same spot. An empty reference uses up its turn without a replacement, and an empty list ends the
// loop before a draw from nothing.
void spread(engine::World& world, const std::vector<engine::Ref<engine::SceneObject>>& points, int count, const char* path,
            const engine::Quat& rotation) {
    auto& net = network::netOf(world);
    for (int i = 0; i < count && !points.empty(); ++i)
        if (engine::SceneObject* point = points[size_t(world.random().index(int(points.size())))].get())
            net.instantiateRoomObject(path, point->position(), rotation);
}
} // namespace

void SpawnerObject::onStart() {
    auto& net = network::netOf(world());
    // One client spreads for the whole room; otherwise each player entering would add a set of his
    // own.
    if (!net.isMasterClient()) return;
    // The room keeps its objects across a reload of this scene: they are spread once a room.
    if (net.roomObjectCount() > 0) return;
    const engine::Quat identity(1, 0, 0, 0);
    spread(world(), MoneyTransform, KacAdetPara, "Money_Tavik", identity);
    spread(world(), GoldTransform, KacAdetGold, "Golds_Tavik", identity);
    spread(world(), SpeedTransform, KacAdetHiz, "Speed_Tavik", engine::quatFromEulerDegrees({0, -90, 0}));
    spread(world(), RocketTransform, KacAdetRocket, "Rocket_Tavik", identity);
}

void RepiarCarNetlyn::onTriggerStay(engine::Collider& col) {
    vehicle::CarController* car = captureVehicle(targetVehicle, col);
    if (auto* view = object().getComponent<network::NetworkView>()) view->transferOwnershipToLocal();
    if (!car) return;
    auto* carView = car->object().getComponentInChildren<network::NetworkView>(true);
    // Only the owner of the car sends the repair, so clients that see the same car in their own
    // trigger do not repeat it. The call is not buffered: a latecomer must not replay old repairs.
    if (carView && carView->isMine()) carView->rpc("RepairCarOnline", network::RpcTarget::All, false);
}

void RepiarCarNetlyn::onTriggerExit(engine::Collider& other) { releaseVehicle(targetVehicle, other); }

void ServiceStation::onTriggerStay(engine::Collider& col) {
    // Only this player's own car is served (another player's copy is his screen's business),
    // and once a step however many of its colliders are inside.
    vehicle::CarController* own = ownCarOf(col);
    // Checked before captureVehicle, so another player's car never becomes this station's
    // targetVehicle.
    if (!own) return;
    vehicle::CarController* car = captureVehicle(targetVehicle, col);
    if (car != own) return;
    // The frame number alone would not do, as one frame can run several physics steps. If three
    // colliders of the car touch in one step, the first call serves and the other two find the
    // same pair and return.
    const auto step = std::make_pair(world().time().frameCount(), world().time().fixedTime());
    if (step == servedStep_) return;
    servedStep_ = step;
    if (auto* panel = BuyPanel.get()) panel->setActive(yesindex == kUnanswered);
    auto& prefs = world().prefs();
    if (prefs.getInt(keys::moneyDolar) < price()) return;
    if (yesindex == kNo) {
        if (auto* panel = BuyPanel.get()) panel->setActive(false);
        return;
    }
    if (yesindex != kYes) return;
    serve(*car);
    if (moneyfinish != 0) return;
    // Marks the visit as paid until onTriggerExit clears it. With 500 in hand and a price of 100,
    // the first served step leaves 400 and later steps of the visit take nothing more.
    moneyfinish = 1;
    prefs.setInt(keys::moneyDolar, prefs.getInt(keys::moneyDolar) - price());
    // The flag only moves from 0 to 1; any other value stays, so a mission already further along
    // is not set back.
    if (prefs.getInt(missionFlag()) == 0) prefs.setInt(missionFlag(), 1);
}

void ServiceStation::onTriggerExit(engine::Collider& col) {
    // Another player's car driving out changes nothing of this player's visit.
    if (vehicle::CarController* leaving = col.object().getComponentInParent<vehicle::CarController>(); leaving && !ownCarOf(col)) return;
    moneyfinish = 0;
    if (auto* panel = BuyPanel.get()) panel->setActive(false);
    yesindex = kUnanswered;
    releaseVehicle(targetVehicle, col);
}

std::string_view VKX_RepairStation::missionFlag() const { return keys::missionRepair.goal; }
void VKX_RepairStation::serve(vehicle::CarController& car) { car.repairNow = true; }

std::string_view VKX_FuelStation::missionFlag() const { return keys::missionFuel.goal; }
void VKX_FuelStation::serve(vehicle::CarController& car) {
    // refillSpeed is fuel per second, scaled to one physics step. At 1.0 and a step of 0.02 s a
    // call adds 0.02, and a tank at 49.99 of 50 stops at 50 instead of 50.01.
    car.fuelTank = std::min(car.fuelTankCapacity, car.fuelTank + refillSpeed * float(world().time().fixedDeltaTime()));
    // Kept at once, as a bought tank is everywhere: a car that burns no fuel (online) would
    // otherwise keep it only at its next periodic save, and a player leaving before that loses it.
    car.SaveFuelCapacty();
}

void SpawnerObject::bind(engine::TypeBuilder<SpawnerObject>& t) {
    t.field("MoneyTransform", &SpawnerObject::MoneyTransform)
        .field("GoldTransform", &SpawnerObject::GoldTransform)
        .field("SpeedTransform", &SpawnerObject::SpeedTransform)
        .field("RepairTransform", &SpawnerObject::RepairTransform)
        .field("RocketTransform", &SpawnerObject::RocketTransform)
        .field("KacAdetGold", &SpawnerObject::KacAdetGold)
        .field("KacAdetPara", &SpawnerObject::KacAdetPara)
        .field("KacAdetHiz", &SpawnerObject::KacAdetHiz)
        .field("KacAdetTamir", &SpawnerObject::KacAdetTamir)
        .field("KacAdetRocket", &SpawnerObject::KacAdetRocket)
        .field("alltraffick", &SpawnerObject::alltraffick);
}

void RepiarCarNetlyn::bind(engine::TypeBuilder<RepiarCarNetlyn>& t) { t.field("targetVehicle", &RepiarCarNetlyn::targetVehicle); }

void VKX_RepairStation::bind(engine::TypeBuilder<VKX_RepairStation>& t) {
    // The inherited fields and YesOrNo are bound in each station, since ServiceStation has no bind
    // of its own. A new shared field has to be added to both lists to be reachable by name.
    t.field("targetVehicle", &VKX_RepairStation::targetVehicle)
        .field("RepairMoney", &VKX_RepairStation::RepairMoney)
        .field("BuyPanel", &VKX_RepairStation::BuyPanel)
        .field("yesindex", &VKX_RepairStation::yesindex)
        .field("moneyfinish", &VKX_RepairStation::moneyfinish)
        .method("YesOrNo", &VKX_RepairStation::YesOrNo);
}

void VKX_FuelStation::bind(engine::TypeBuilder<VKX_FuelStation>& t) {
    t.field("targetVehicle", &VKX_FuelStation::targetVehicle)
        .field("FuelMoney", &VKX_FuelStation::FuelMoney)
        .field("refillSpeed", &VKX_FuelStation::refillSpeed)
        .field("BuyPanel", &VKX_FuelStation::BuyPanel)
        .field("yesindex", &VKX_FuelStation::yesindex)
        .field("moneyfinish", &VKX_FuelStation::moneyfinish)
        .method("YesOrNo", &VKX_FuelStation::YesOrNo);
}

} // namespace game
