#pragma once
// The room scene's spawner and the city's service points. SpawnerObject (master client only)
// spreads the room's pickups and speed checkers; RepiarCarNetlyn repairs a car standing in it on
// every client; the repair and fuel stations sell their service for money once per visit after
// a yes on their panel.
#include "platform/engine/engine.h"

#include <utility>
#include <vector>

namespace engine {
class Collider;
}
namespace vehicle {
class CarController;
}

namespace game {

class SpawnerObject : public engine::Component {
public:
    std::vector<engine::Ref<engine::SceneObject>> MoneyTransform, GoldTransform, SpeedTransform, RepairTransform, RocketTransform;
    int KacAdetGold = 0, KacAdetPara = 0, KacAdetHiz = 0, KacAdetTamir = 0, KacAdetRocket = 0;
    std::vector<engine::Ref<engine::SceneObject>> alltraffick;

    void onStart() override;
    static void bind(engine::TypeBuilder<SpawnerObject>& t);
};

class RepiarCarNetlyn : public engine::Component {
public:
    engine::Ref<vehicle::CarController> targetVehicle;

    void onTriggerStay(engine::Collider& col) override;
    void onTriggerExit(engine::Collider& other) override;
    static void bind(engine::TypeBuilder<RepiarCarNetlyn>& t);
};

// What the two stations share: the visit, the yes/no panel and the one payment per visit.
class ServiceStation : public engine::Component {
public:
    engine::Ref<vehicle::CarController> targetVehicle;
    engine::Ref<engine::SceneObject> BuyPanel;
    int yesindex = 0;   // 0 not answered, 1 yes, 2 no
    int moneyfinish = 0;

    void YesOrNo(int index) { yesindex = index; }
    void onTriggerStay(engine::Collider& col) override;
    void onTriggerExit(engine::Collider& col) override;

protected:
    virtual int price() const = 0;
    virtual std::string_view missionFlag() const = 0;
    virtual void serve(vehicle::CarController& car) = 0;

private:
    std::pair<uint64_t, double> servedStep_{~0ull, -1.0}; // the frame and physics step last served
};

class VKX_RepairStation : public ServiceStation {
public:
    int RepairMoney = 0;
    static void bind(engine::TypeBuilder<VKX_RepairStation>& t);

protected:
    int price() const override { return RepairMoney; }
    std::string_view missionFlag() const override;
    void serve(vehicle::CarController& car) override;
};

class VKX_FuelStation : public ServiceStation {
public:
    int FuelMoney = 0;
    float refillSpeed = 1.0f;
    static void bind(engine::TypeBuilder<VKX_FuelStation>& t);

protected:
    int price() const override { return FuelMoney; }
    std::string_view missionFlag() const override;
    void serve(vehicle::CarController& car) override;
};

} // namespace game
