/*
 * Scatters pickups over the scene and pays for driving into them or through a speed zone.
 * PickUpManager places the templates on start; a PickUPGame then handles its own collection, from
 * the car's entry through the reward and its text to its delayed removal. Car_Extra_Money pays a
 * car that enters fast enough and creates a text object, whose Car_Extra_Money_Canvas plays a
 * sound and removes it. Pickups and zones pass entries and exits through bodies_ before they
 * capture or release a vehicle.
 */
#include "game/activities/pickups.h"

#include "game/profile/balance.h"
#include "game/city/vehicle_capture.h"
#include "game/profile/profile_keys.h"
#include "platform/physics/collider.h"
#include "platform/vehicle/car_controller.h"

#include <string>

namespace game {

namespace {
constexpr double kRemovalDelay = 1;    // a collected pickup's sparkle plays out before it goes
constexpr double kZoneTextLifetime = 3;
constexpr float kFullTank = 100;

// Makes count independent draws, so the same point can come up more than once and two pickups can
// share a place. lastDrawn is left at the index of the final draw, or unchanged if nothing was
// drawn.
void spread(engine::World& world, const char* templateName, int count,
            const std::vector<engine::Ref<engine::SceneObject>>& points, int& lastDrawn) {
    // An empty list would leave the draw below nothing to choose from. A count of 0 or less is no
    // error and passes silently, since the loop then does not run.
    if (count > 0 && points.empty()) {
        world.log().write(std::string("PickUpManager: no points for ") + std::to_string(count) + " \"" + templateName +
                          "\"; none placed");
        return;
    }
    for (int i = 0; i < count; ++i) {
        lastDrawn = world.random().index(int(points.size()));
        const engine::SceneObject* point = points[size_t(lastDrawn)].get();
        // The draw is used up, not repeated: with a count of 5 and one draw hitting a removed
        // point, four pickups appear.
        if (!point) continue; // a point removed since the scene was written
        world.instantiate(templateName, point->position(), engine::Quat{1, 0, 0, 0});
    }
}
} // namespace

void PickUpManager::bind(engine::TypeBuilder<PickUpManager>& t) {
    t.field("PickUpPositionFuel", &PickUpManager::PickUpPositionFuel)
        .field("PickUpPositionGold", &PickUpManager::PickUpPositionGold)
        .field("PickUpPositionMoney", &PickUpManager::PickUpPositionMoney)
        .field("PickUpPositionRepair", &PickUpManager::PickUpPositionRepair)
        .field("HowMoneyPiece", &PickUpManager::HowMoneyPiece)
        .field("HowGoldPiece", &PickUpManager::HowGoldPiece)
        .field("HowFuelPiece", &PickUpManager::HowFuelPiece)
        .field("HowRepair", &PickUpManager::HowRepair)
        .field("MoneyRandom", &PickUpManager::MoneyRandom)
        .field("GoldRandom", &PickUpManager::GoldRandom)
        .field("FuelRandom", &PickUpManager::FuelRandom)
        .field("RepairRandom", &PickUpManager::RepairRandom);
}

void PickUpManager::onStart() {
    engine::World& w = world();
    spread(w, "Moneys", HowMoneyPiece, PickUpPositionMoney, MoneyRandom);
    spread(w, "Golds", HowGoldPiece, PickUpPositionGold, GoldRandom);
    spread(w, "Fuels", HowFuelPiece, PickUpPositionFuel, FuelRandom);
    spread(w, "Repairs", HowRepair, PickUpPositionRepair, RepairRandom);
}

void PickUPGame::bind(engine::TypeBuilder<PickUPGame>& t) {
    t.field("targetVehicle", &PickUPGame::targetVehicle)
        .field("HowMoney", &PickUPGame::HowMoney)
        .field("HowGold", &PickUPGame::HowGold)
        .field("HowFuels", &PickUPGame::HowFuels)
        .field("indexGame", &PickUPGame::indexGame)
        .field("particleFuel", &PickUPGame::particleFuel)
        .field("pickmesh", &PickUPGame::pickmesh)
        .field("ButtonAudio", &PickUPGame::ButtonAudio)
        .field("ButtonClickAudio", &PickUPGame::ButtonClickAudio)
        .method("DestrotObjectsAll", &PickUPGame::DestrotObjectsAll);
}

void PickUPGame::onTriggerEnter(engine::Collider& other) {
    // Entries that bodies_ turns down stop here. Past this point a car is required, and an
    // indexGame outside Money to Repair ends the call before anything is hidden or paid.
    if (!bodies_.enter(other)) return;
    vehicle::CarController* car = captureVehicle(targetVehicle, other);
    if (!car) return;
    if (indexGame < Money || indexGame > Repair) return;
    // Only raises a flag on the car; the repair itself is not done here.
    if (indexGame == Repair) car->repairNow = true;

    particleFuel = object().getComponentInChildren<engine::ParticleEffect>(true);
    // The sound source is looked up by name in the scene, not on the pickup. If the object or its
    // source is absent, the pickup still works without sound.
    engine::SceneObject* audio = world().find("PickUp_Audio");
    ButtonAudio = audio ? audio->getComponent<engine::AudioSource>() : nullptr;

    vanish();
    if (auto* effect = particleFuel.get()) effect->play();
    // indexGame also selects the clip, so ButtonClickAudio has to follow the order of the kinds. A
    // list too short for the index means no sound.
    if (auto* source = ButtonAudio.get(); source && size_t(indexGame) < ButtonClickAudio.size())
        source->playOneShot(ButtonClickAudio[size_t(indexGame)]);

    auto& prefs = world().prefs();
    std::string text;
    switch (indexGame) {
    case Money:
        profile::addToBalance(prefs, keys::moneyDolar, HowMoney);
        text = std::to_string(HowMoney);
        break;
    case Gold:
        profile::addToBalance(prefs, keys::gold, HowGold);
        text = std::to_string(HowGold);
        break;
    case Fuel:
        // Sets the tank instead of adding to it: a tank at 60 goes to 100, not 160. The assignment
        // comes before SaveFuelCapacty so that the call sees the full tank.
        car->fuelTank = kFullTank;
        car->SaveFuelCapacty();
        text = "Fuel Tank 100";
        break;
    // Reached by Repair, since the range check above has already turned away values outside the
    // known kinds.
    default:
        text = "Car Repaired";
        break;
    }
    showRewardText(world(), text);
    invoke("DestrotObjectsAll", kRemovalDelay);
}

void PickUPGame::onTriggerExit(engine::Collider& col) {
    // Each leaving collider has to be reported to bodies_, as each entering one is; the vehicle is
    // released only when exit returns true.
    if (bodies_.exit(col)) releaseVehicle(targetVehicle, col);
}

void PickUPGame::DestrotObjectsAll() { world().destroy(object()); }

// The trigger stays, so the pickup can still be entered until its removal; what shows it goes:
// its meshes and its glow.
void PickUPGame::vanish() {
    // Turns off single components and not the object, which still has its particle effect to play
    // and its delayed removal to run.
    for (auto* mesh : object().getComponentsInChildren<engine::MeshRenderer>(true)) mesh->setEnabled(false);
    for (auto* glow : object().getComponentsInChildren<engine::Light>(true)) glow->setEnabled(false);
}

void Car_Extra_Money::bind(engine::TypeBuilder<Car_Extra_Money>& t) {
    t.field("targetVehicle", &Car_Extra_Money::targetVehicle)
        .field("MinimumSpeed", &Car_Extra_Money::MinimumSpeed)
        .field("ExtraMoney", &Car_Extra_Money::ExtraMoney);
}

// Speed is judged once, at entry, and the limit itself is enough: with MinimumSpeed 80, a car at
// 80 is paid and one at 79 is not. Speeding up inside the zone does not trigger a payment.
void Car_Extra_Money::onTriggerEnter(engine::Collider& col) {
    if (!bodies_.enter(col)) return;
    const vehicle::CarController* car = captureVehicle(targetVehicle, col);
    if (!car || car->speed < MinimumSpeed) return;
    engine::World& w = world();
    if (engine::SceneObject* container = w.findWithTag("Extra_Moneys")) {
        if (engine::SceneObject* text = w.instantiate("Extra_Money", engine::Vec3{0}, engine::Quat{1, 0, 0, 0})) {
            // Parent first, then position: the local position is relative to the container, so
            // zero puts the text at the container's origin.
            text->setParent(container, false);
            text->setLocalPosition(engine::Vec3{0});
            if (auto* canvas = text->getComponent<Car_Extra_Money_Canvas>())
                if (auto* label = canvas->MoneyText.get()) label->text = std::to_string(ExtraMoney) + "$";
        }
    } else {
        w.log().write("No object tagged \"Extra_Moneys\" for the money zone's text");
    }
    // Stands outside the text branch, so the money is paid even when no container or text could be
    // found or created.
    profile::addToBalance(w.prefs(), keys::moneyDolar, ExtraMoney);
}

void Car_Extra_Money::onTriggerExit(engine::Collider& other) {
    if (bodies_.exit(other)) releaseVehicle(targetVehicle, other);
}

void Car_Extra_Money_Canvas::bind(engine::TypeBuilder<Car_Extra_Money_Canvas>& t) {
    t.field("MoneyText", &Car_Extra_Money_Canvas::MoneyText)
        .field("moneysource", &Car_Extra_Money_Canvas::moneysource)
        .field("moneyclip", &Car_Extra_Money_Canvas::moneyclip)
        .method("DestroyNewObject", &Car_Extra_Money_Canvas::DestroyNewObject);
}

// Takes the source from its own object, replacing whatever the field held. The removal is
// scheduled whether or not a sound could be played.
void Car_Extra_Money_Canvas::onStart() {
    moneysource = getComponent<engine::AudioSource>();
    if (auto* source = moneysource.get(); source && moneyclip) source->playOneShot(moneyclip);
    invoke("DestroyNewObject", kZoneTextLifetime);
}

void Car_Extra_Money_Canvas::DestroyNewObject() { world().destroy(object()); }

void DestroySingle::bind(engine::TypeBuilder<DestroySingle>& t) {
    t.field("destroytime", &DestroySingle::destroytime).method("DestroyObjecs", &DestroySingle::DestroyObjecs);
}

// destroytime comes from the scene through bind, so each object can set its own lifetime.
void DestroySingle::onStart() { invoke("DestroyObjecs", destroytime); }

void DestroySingle::DestroyObjecs() { world().destroy(object()); }

} // namespace game
