#pragma once
// The single-player city's pickups and money zones.
//   PickUpManager       on start, spreads the four kinds of pickup over random points.
//   PickUPGame          a pickup: a car driving in collects it (money, gold, a full tank or a
//                       repair), it vanishes with a sparkle, a sound and a floating text, and
//                       is removed a second later.
//   Car_Extra_Money     a money zone: pays each pass at or above its minimum speed.
//   Car_Extra_Money_Canvas  the zone's floating "250$" text: plays its sound, gone after 3 s.
//   DestroySingle       removes its own object after `destroytime` seconds (ramps and props).
#include "game/activities/trigger_bodies.h"
#include "platform/engine/engine.h"
#include "platform/render/render.h"
#include "platform/ui/ui.h"

#include <memory>
#include <vector>

namespace vehicle {
class CarController;
}

namespace game {

class PickUpManager : public engine::Component {
public:
    std::vector<engine::Ref<engine::SceneObject>> PickUpPositionFuel, PickUpPositionGold, PickUpPositionMoney,
        PickUpPositionRepair;
    int HowMoneyPiece = 0, HowGoldPiece = 0, HowFuelPiece = 0, HowRepair = 0;
    int MoneyRandom = 0, GoldRandom = 0, FuelRandom = 0, RepairRandom = 0;

    void onStart() override;
    static void bind(engine::TypeBuilder<PickUpManager>& t);
};

class PickUPGame : public engine::Component {
public:
    enum Kind { Money = 0, Gold = 1, Fuel = 2, Repair = 3 };

    engine::Ref<vehicle::CarController> targetVehicle;
    int HowMoney = 0, HowGold = 0, HowFuels = 0;
    int indexGame = 0;
    engine::Ref<engine::ParticleEffect> particleFuel;
    engine::Ref<engine::MeshRenderer> pickmesh;
    engine::Ref<engine::AudioSource> ButtonAudio;
    std::vector<std::shared_ptr<engine::AudioClip>> ButtonClickAudio; // one per kind

    void DestrotObjectsAll();

    void onTriggerEnter(engine::Collider& other) override;
    void onTriggerExit(engine::Collider& col) override;
    static void bind(engine::TypeBuilder<PickUPGame>& t);

private:
    void vanish();
    TriggerBodies bodies_;
};

class Car_Extra_Money : public engine::Component {
public:
    engine::Ref<vehicle::CarController> targetVehicle;
    float MinimumSpeed = 0; // km/h
    int ExtraMoney = 0;

    void onTriggerEnter(engine::Collider& col) override;
    void onTriggerExit(engine::Collider& other) override;
    static void bind(engine::TypeBuilder<Car_Extra_Money>& t);

private:
    TriggerBodies bodies_;
};

class Car_Extra_Money_Canvas : public engine::Component {
public:
    engine::Ref<engine::Text> MoneyText;
    engine::Ref<engine::AudioSource> moneysource;
    std::shared_ptr<engine::AudioClip> moneyclip;

    void DestroyNewObject();

    void onStart() override;
    static void bind(engine::TypeBuilder<Car_Extra_Money_Canvas>& t);
};

class DestroySingle : public engine::Component {
public:
    float destroytime = 0;

    void DestroyObjecs();

    void onStart() override;
    static void bind(engine::TypeBuilder<DestroySingle>& t);
};

} // namespace game
