// The networked car's police siren and rockets, seen by every player in the room.
#include "game/cars/car_table.h"
#include "game/online/get_car_controller_netlyn.h"
#include "game/online/online_names.h"
#include "game/online/rocket_impact.h"
#include "game/profile/profile_keys.h"
#include "platform/physics/rigidbody.h"

namespace game {

namespace {
// Connects the scene's rocket and siren buttons to the local player's car and carries out their
// effects over the network. A click passes the mine() check first; the siren state then travels as
// an RPC to all, while a rocket is created through the network layer and pushed off here. Rocket
// stock, shots fired and the mission flag live in the prefs.
constexpr float kLaunchImpulse = 100000;
constexpr int kRocketMissionShots = 99; // the hundredth rocket fired sets the mission flag
constexpr int kSirenOff = 1, kSirenOn = 2;
} // namespace

void GetCarControllerNetlyn::wireButtons() {
    // The listeners capture this reference instead of a bare pointer, so each click can test
    // whether the car still exists.
    engine::Ref<GetCarControllerNetlyn> self(this);
    // Buttons can outlive the car within a frame; a removed car ignores the click.
    auto call = [self](void (GetCarControllerNetlyn::*method)()) {
        return [self, method](const engine::Json&) {
            if (auto* me = self.get()) (me->*method)();
        };
    };
    engine::SceneObject* rocketButton = world().find(online::kRocketButtonObject);
    BulletCreator = rocketButton ? rocketButton->getComponent<engine::Button>() : nullptr;
    if (auto* b = BulletCreator.get()) b->onClick.addListener(call(&GetCarControllerNetlyn::ShootingCar));

    engine::SceneObject* sirenButton = world().findWithTag(online::kSirenButtonTag);
    SirenButtonMulti = sirenButton ? sirenButton->getComponent<engine::Button>() : nullptr;
    if (auto* b = SirenButtonMulti.get()) {
        // Read once while wiring: for any other car the button and its picture are switched off
        // and no listener is added.
        const bool police = world().prefs().getInt(keys::currentCar) == kPoliceCar;
        b->setEnabled(police);
        if (auto* image = b->object().getComponent<engine::Image>()) image->setEnabled(police);
        if (police) b->onClick.addListener(call(&GetCarControllerNetlyn::PoliceCarSiren));
    }
}

void GetCarControllerNetlyn::PoliceCarSiren() {
    if (!mine()) return;
    // Steps between the two states: 1 becomes 2 (on), while 2 is reset to 0 and raised to 1 (off).
    // The lights are not touched here, only in SirenCalistir.
    if (indexsiren == kSirenOn) indexsiren = 0;
    ++indexsiren;
    if (auto* v = view()) v->rpc("SirenCalistir", network::RpcTarget::All, false, {indexsiren});
}

// Values other than 1 and 2 leave the lights as they are.
void GetCarControllerNetlyn::SirenCalistir(int deger) {
    if (auto* lights = Sirenler.get()) {
        if (deger == kSirenOn) lights->setActive(true);
        else if (deger == kSirenOff) lights->setActive(false);
    }
}

void GetCarControllerNetlyn::PoliceSirenConnect() {
    if (!mine() || world().prefs().getInt(keys::currentCar) != kPoliceCar) return;
    // Sends the current state again without advancing it, unlike a button press.
    if (auto* v = view()) v->rpc("SirenCalistir", network::RpcTarget::All, false, {indexsiren});
}

void GetCarControllerNetlyn::ShootingCar() {
    auto& prefs = world().prefs();
    if (!mine() || prefs.getInt(keys::rocketGame) <= 0) return;
    prefs.setInt(keys::useRockets, prefs.getInt(keys::useRockets) + 1);
    // Reads the count just raised: a stored 99 becomes 100, which passes the test.
    if (prefs.getInt(keys::useRockets) > kRocketMissionShots) prefs.setInt(keys::missionUseRocket.goal, 1);
    // Without a set muzzle object the rocket starts from the car's own position and rotation.
    engine::SceneObject* muzzle = bulletspawnpos ? bulletspawnpos.get() : &object();
    klonlar = network::netOf(world()).instantiate(std::string(online::kRocketTemplate), muzzle->position(), muzzle->rotation());
    if (auto* rocket = klonlar.get()) {
        if (auto* impact = rocket->getComponent<RocketImpact>()) impact->passThroughShooter();
        // An impulse acts once and is divided by the body's mass, so a heavier rocket leaves more
        // slowly.
        if (auto* body = rocket->getComponent<engine::Rigidbody>()) body->addForce(rocket->forward() * kLaunchImpulse, engine::ForceMode::Impulse);
    }
    prefs.setInt(keys::rocketGame, prefs.getInt(keys::rocketGame) - 1);
    world().services().vibrate();
}

void DestroyBullet::DestroyObjecs() {
    // Only the owner's copy asks the network to destroy the object; one without a view is left
    // alone.
    auto* v = object().getComponent<network::NetworkView>();
    if (v && v->isMine()) network::netOf(world()).destroy(object());
}

void DestroyBullet::bind(engine::TypeBuilder<DestroyBullet>& t) {
    t.field("destroytime", &DestroyBullet::destroytime).method("DestroyObjecs", &DestroyBullet::DestroyObjecs);
}

} // namespace game
