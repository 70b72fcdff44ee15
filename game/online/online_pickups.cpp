/*
 * Turns a car's touch on a pickup into money, gold or a rocket and then takes the pickup out of
 * the room. Both pickup scripts follow one path: the collider is resolved to a car, a latch on the
 * object stops a second payment, the meshes go dark while effect and sound play, and the saved
 * profile changes only on the client that owns the car. They differ in removal: a room object is
 * destroyed over the network a second later, while a locally placed one goes by a remote call that
 * runs on each client's copy. That call depends on the view ids handed out when the copies are
 * placed.
 */
#include "game/online/online_pickups.h"

#include "game/city/vehicle_capture.h"
#include "game/profile/balance.h"
#include "game/profile/profile_keys.h"
#include "platform/network/network_service.h"
#include "platform/physics/physics.h"
#include "platform/vehicle/car_controller.h"

namespace game {

namespace {
constexpr double kRemoveDelay = 1;
// Matched against indexGame. The values 2 and 3 have no name here, and both triggers ignore a
// pickup that carries one.
enum Kind { kMoney = 0, kGold = 1, kRocket = 4 };

// A collected pickup vanishes at once (its trigger stays) with its effect.
void vanish(engine::SceneObject& pickup, engine::ParticleEffect* effect) {
    // Only the renderers are switched off. The object itself stays active, because its effect and
    // the delayed calls still have to run on it.
    for (engine::MeshRenderer* r : pickup.getComponentsInChildren<engine::MeshRenderer>(true)) r->setEnabled(false);
    if (effect) effect->play();
}

// An index past the end of the list plays nothing, so a rocket pickup, which asks for clip 1,
// stays silent when only one clip is set.
void playClip(engine::AudioSource* source, const std::vector<std::shared_ptr<engine::AudioClip>>& clips, size_t i) {
    if (source && i < clips.size()) source->playOneShot(clips[i]);
}

// Anything that is not money is credited as gold, so callers must sort out rockets before they
// come here.
void pay(engine::World& world, int kind, int money, int gold) {
    if (kind == kMoney) profile::addToBalance(world.prefs(), keys::moneyDolar, money);
    else profile::addToBalance(world.prefs(), keys::gold, gold);
}

// A car without a network view counts as somebody else's and is not paid.
bool ownCar(vehicle::CarController& car) {
    auto* view = car.object().getComponentInChildren<network::NetworkView>(true);
    return view && view->isMine();
}
} // namespace

// ---- room objects

void ObjectPickup::onTriggerEnter(engine::Collider& other) {
    vehicle::CarController* car = captureVehicle(targetVehicle, other);
    if (!car || (indexGame != kMoney && indexGame != kGold && indexGame != kRocket)) return;
    // A car enters with each of its colliders; a pickup already taken pays no more.
    if (collected_) return;
    // Set for any car, not just the own one: once another player's car has taken the pickup on
    // this client, the own car driving through it during the last second gets nothing.
    collected_ = true;
    particleFuel = object().getComponentInChildren<engine::ParticleEffect>(true);
    ButtonAudio = object().getComponentInChildren<engine::AudioSource>(true);
    vanish(object(), particleFuel.get());
    playClip(ButtonAudio.get(), ButtonClickAudio, indexGame == kRocket ? 1 : 0);
    // Whoever sees a car take it claims it, so its removal is accepted from here.
    if (auto* view = object().getComponent<network::NetworkView>()) view->transferOwnershipToLocal();
    // Every client that sees the touch hides the pickup, but the profile is written only where the
    // car is owned. A rocket adds 1 to the stored count and shows no text; money with HowMoney 500
    // adds 500 and shows "500".
    if (ownCar(*car)) {
        if (indexGame == kRocket) world().prefs().setInt(keys::rocketGame, world().prefs().getInt(keys::rocketGame) + 1);
        else {
            pay(world(), indexGame, HowMoney, HowGold);
            showRewardText(world(), std::to_string(indexGame == kMoney ? HowMoney : HowGold));
        }
    }
    // The second's wait leaves time for the effect and the clip, which live on the object about to
    // be destroyed.
    invoke("TriggerAfterClose", kRemoveDelay);
    invoke("DestroyPickupSpawn", kRemoveDelay);
}

void ObjectPickup::TriggerAfterClose() {
    if (auto* box = object().getComponentInChildren<engine::BoxCollider>(true)) {
        // Disabled before isTrigger is cleared, since an enabled box that is no trigger would
        // stand in the cars' way as a solid body.
        box->setEnabled(false);
        box->isTrigger = false;
    }
}

// Scheduled by each client that saw the touch, not only by the car's owner, and relies on the
// ownership claimed in onTriggerEnter.
void ObjectPickup::DestroyPickupSpawn() { network::netOf(world()).destroy(object()); }

// ---- each client's own pickups

void PickUPGameNetlyn::onTriggerEnter(engine::Collider& other) {
    vehicle::CarController* car = captureVehicle(targetVehicle, other);
    if (!car || (indexGame != kMoney && indexGame != kGold)) return;
    auto* carView = car->object().getComponent<network::NetworkView>();
    // Unlike a room object, this pickup does not react to a remote car at all: the latch stays
    // open and the meshes stay visible until the owner's remote call arrives.
    if (!carView || !carView->isMine() || collected_) return;
    collected_ = true;
    particleFuel = object().getComponentInChildren<engine::ParticleEffect>(true);
    // The source belongs to the scene and not to the pickup, so the clip is not cut off when the
    // remote call destroys the pickup.
    engine::SceneObject* audio = world().find("PickUp_Audio");
    ButtonAudio = audio ? audio->getComponent<engine::AudioSource>() : nullptr;
    vanish(object(), particleFuel.get());
    playClip(ButtonAudio.get(), ButtonClickAudio, 0);
    pay(world(), indexGame, HowMoney, HowGold);

    auto& net = network::netOf(world());
    if (engine::SceneObject* text = net.instantiate("Money_Gold_Netlyn", engine::Vec3(0), engine::Quat(1, 0, 0, 0))) {
        if (engine::SceneObject* container = world().findWithTag("Denemes")) {
            text->setParent(container, false);
            text->setLocalPosition(engine::Vec3(0));
        }
        if (auto* script = text->getComponent<Money_Gold_Text_Netlyn>())
            if (auto* label = script->CurrentText.get()) label->text = std::to_string(indexGame == kMoney ? HowMoney : HowGold);
    }
    // This call also removes the collector's own copy; nothing else in this script destroys it.
    if (auto* view = object().getComponent<network::NetworkView>()) view->rpc("DestrotObjectsAll", network::RpcTarget::All, true);
}

void PickUPGameNetlyn::onTriggerExit(engine::Collider& col) { releaseVehicle(targetVehicle, col); }

// A plain local destroy is enough, because each client placed its own copy without the network and
// the remote call runs this on each of them.
void PickUPGameNetlyn::DestrotObjectsAll() { world().destroy(object()); }

void NetlynPickUp::onCreate() {
    // One counter serves both kinds, so money must be placed before gold on every client. With
    // firstViewId 900000 and three money pickups placed, money takes 900000 to 900002 and gold
    // starts at 900003.
    int nextViewId = firstViewId;
    auto place = [&](const std::vector<engine::Ref<engine::SceneObject>>& points, int count, int& last, const char* path) {
        // The test for an empty list comes before the draw, so no index is ever asked of zero
        // points.
        for (int i = 0; i < count && !points.empty(); ++i) {
            // Points are not used up by a draw, so two pickups can land on the same one. The index
            // stays in MoneyRandom or GoldRandom, which last refers to.
            last = world().random().index(int(points.size()));
            engine::SceneObject* point = points[size_t(last)].get();
            if (!point) continue;
            engine::SceneObject* pickup = world().instantiate(path, point->position(), engine::Quat(1, 0, 0, 0));
            if (!pickup) continue;
            auto* view = pickup->getComponent<network::NetworkView>();
            // The removal call is sent through the view, so a template that lacks one gets it
            // here.
            if (!view) view = &pickup->addComponent<network::NetworkView>();
            view->viewId = nextViewId++;
        }
    };
    place(PickUpPositionMoney, HowMoneyPiece, MoneyRandom, "Netlyn Vehicles/Money_Netlyn");
    place(PickUpPositionGold, HowGoldPiece, GoldRandom, "Netlyn Vehicles/Gold_Netlyn");
}

// ---- floating text and repair trigger

void Money_Gold_Text_Netlyn::onStart() {
    if (!NetlynView) NetlynView = object().getComponent<network::NetworkView>();
    // The owner alone starts the timer, and its networked destroy then takes the text away for the
    // others too.
    if (NetlynView && NetlynView->isMine()) invoke("DestroyNewObject", destroytiming);
    // Only the collecting player's copy is placed and given the amount: another player's copy
    // would float at the world origin reading "0", so it stays out of sight until removed.
    else object().setActive(false);
}

void Money_Gold_Text_Netlyn::DestroyNewObject() {
    if (NetlynView && NetlynView->isMine()) network::netOf(world()).destroy(object());
}

void DestroyOnline::onTriggerEnter(engine::Collider& other) {
    // The test is on this object's own view, not on the car's: the client that owns the trigger
    // flags whichever car enters.
    if (!netlynView || !netlynView->isMine()) return;
    if (auto* car = other.object().getComponentInParent<vehicle::CarController>()) {
        oncar = car;
        car->repairNow = true;
    }
}

// ---- reflection

void ObjectPickup::bind(engine::TypeBuilder<ObjectPickup>& t) {
    // The two method names are the strings onTriggerEnter passes to invoke, so a rename has to be
    // made in both places.
    t.field("targetVehicle", &ObjectPickup::targetVehicle)
        .field("HowMoney", &ObjectPickup::HowMoney)
        .field("HowGold", &ObjectPickup::HowGold)
        .field("indexGame", &ObjectPickup::indexGame)
        .field("ButtonAudio", &ObjectPickup::ButtonAudio)
        .field("ButtonClickAudio", &ObjectPickup::ButtonClickAudio)
        .field("particleFuel", &ObjectPickup::particleFuel)
        .method("TriggerAfterClose", &ObjectPickup::TriggerAfterClose)
        .method("DestroyPickupSpawn", &ObjectPickup::DestroyPickupSpawn);
}

void PickUPGameNetlyn::bind(engine::TypeBuilder<PickUPGameNetlyn>& t) {
    // DestrotObjectsAll is also spelled in the rpc call above and in the online vocabulary; all
    // three must agree.
    t.field("targetVehicle", &PickUPGameNetlyn::targetVehicle)
        .field("HowMoney", &PickUPGameNetlyn::HowMoney)
        .field("HowGold", &PickUPGameNetlyn::HowGold)
        .field("HowFuels", &PickUPGameNetlyn::HowFuels)
        .field("indexGame", &PickUPGameNetlyn::indexGame)
        .field("particleFuel", &PickUPGameNetlyn::particleFuel)
        .field("pickmesh", &PickUPGameNetlyn::pickmesh)
        .field("ButtonAudio", &PickUPGameNetlyn::ButtonAudio)
        .field("ButtonClickAudio", &PickUPGameNetlyn::ButtonClickAudio)
        .method("DestrotObjectsAll", &PickUPGameNetlyn::DestrotObjectsAll);
}

void NetlynPickUp::bind(engine::TypeBuilder<NetlynPickUp>& t) {
    t.field("PickUpPositionGold", &NetlynPickUp::PickUpPositionGold)
        .field("PickUpPositionMoney", &NetlynPickUp::PickUpPositionMoney)
        .field("HowMoneyPiece", &NetlynPickUp::HowMoneyPiece)
        .field("HowGoldPiece", &NetlynPickUp::HowGoldPiece)
        .field("MoneyRandom", &NetlynPickUp::MoneyRandom)
        .field("GoldRandom", &NetlynPickUp::GoldRandom)
        .field("firstViewId", &NetlynPickUp::firstViewId);
}

void Money_Gold_Text_Netlyn::bind(engine::TypeBuilder<Money_Gold_Text_Netlyn>& t) {
    t.field("CurrentText", &Money_Gold_Text_Netlyn::CurrentText)
        .field("destroytiming", &Money_Gold_Text_Netlyn::destroytiming)
        .field("NetlynView", &Money_Gold_Text_Netlyn::NetlynView)
        .method("DestroyNewObject", &Money_Gold_Text_Netlyn::DestroyNewObject);
}

void DestroyOnline::bind(engine::TypeBuilder<DestroyOnline>& t) {
    t.field("netlynView", &DestroyOnline::netlynView).field("oncar", &DestroyOnline::oncar);
}

} // namespace game
