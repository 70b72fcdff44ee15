#pragma once
// The room scene's pickups. ObjectPickup rides on the room objects the master client spreads
// (money, gold, rockets); PickUPGameNetlyn on the pickups each client places itself
// (NetlynPickUp). Either way only the client whose own car took a pickup is paid, and the pickup
// goes for everybody. Money_Gold_Text_Netlyn is the networked floating text; DestroyOnline a
// repair trigger.
#include "platform/engine/engine.h"
#include "platform/network/network_view.h"
#include "platform/render/render.h"
#include "platform/ui/ui.h"

#include <memory>
#include <vector>

namespace engine {
class Collider;
}
namespace vehicle {
class CarController;
}

namespace game {

class ObjectPickup : public engine::Component {
public:
    engine::Ref<vehicle::CarController> targetVehicle;
    int HowMoney = 0, HowGold = 0;
    int indexGame = 0;
    engine::Ref<engine::AudioSource> ButtonAudio;
    std::vector<std::shared_ptr<engine::AudioClip>> ButtonClickAudio;
    engine::Ref<engine::ParticleEffect> particleFuel;

    void onTriggerEnter(engine::Collider& other) override;
    void TriggerAfterClose();
    void DestroyPickupSpawn();
    static void bind(engine::TypeBuilder<ObjectPickup>& t);

private:
    bool collected_ = false;
};

class PickUPGameNetlyn : public engine::Component {
public:
    engine::Ref<vehicle::CarController> targetVehicle;
    int HowMoney = 0, HowGold = 0, HowFuels = 0;
    int indexGame = 0;
    engine::Ref<engine::ParticleEffect> particleFuel;
    engine::Ref<engine::MeshRenderer> pickmesh;
    engine::Ref<engine::AudioSource> ButtonAudio;
    std::vector<std::shared_ptr<engine::AudioClip>> ButtonClickAudio;

    void onTriggerEnter(engine::Collider& other) override;
    void onTriggerExit(engine::Collider& col) override;
    void DestrotObjectsAll();
    static void bind(engine::TypeBuilder<PickUPGameNetlyn>& t);

private:
    bool collected_ = false;
};

class NetlynPickUp : public engine::Component {
public:
    std::vector<engine::Ref<engine::SceneObject>> PickUpPositionGold, PickUpPositionMoney;
    int HowMoneyPiece = 0, HowGoldPiece = 0;
    int MoneyRandom = 0, GoldRandom = 0;
    // Each client places its own pickups; the n-th one carries the same view id everywhere, so
    // its removal reaches the n-th pickup of every client.
    int firstViewId = 900000;

    void onCreate() override;
    static void bind(engine::TypeBuilder<NetlynPickUp>& t);
};

class Money_Gold_Text_Netlyn : public engine::Component {
public:
    engine::Ref<engine::Text> CurrentText;
    float destroytiming = 3;
    engine::Ref<network::NetworkView> NetlynView;

    void onStart() override;
    void DestroyNewObject();
    static void bind(engine::TypeBuilder<Money_Gold_Text_Netlyn>& t);
};

class DestroyOnline : public engine::Component {
public:
    engine::Ref<network::NetworkView> netlynView;
    engine::Ref<vehicle::CarController> oncar;

    void onCreate() override { netlynView = object().getComponent<network::NetworkView>(); }
    void onTriggerEnter(engine::Collider& other) override;
    static void bind(engine::TypeBuilder<DestroyOnline>& t);
};

} // namespace game
