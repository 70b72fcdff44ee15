#pragma once
// CarDriftingGame: scores drifts in free roam. While the car drifts, every frame schedules one
// more repeating AddDriftPoint call, so a drift's points grow with the square of its length;
// the first frame without a drift cancels them all and banks the drift's money in totalMoney,
// which the car's set-up script pays out. A collision throws the drift in progress away.
#include "platform/engine/engine.h"
#include "platform/ui/ui.h"

namespace vehicle {
class CarController;
}

namespace game {

class CarDriftingGame : public engine::Component {
public:
    float currentDriftPoint = 0;
    float totalDriftPoint = 0;
    float earnedMoney = 0;
    float totalMoney = 0;
    engine::Ref<engine::Text> currentPointText;
    engine::Ref<engine::Text> currentMoney;
    float pointCoefficient = 1;
    engine::Ref<vehicle::CarController> carControllerScript;

    void Drifting();
    void AddDriftPoint();
    engine::Routine TextColor(float waitTime);

    void onStart() override;
    void onUpdate() override;
    void onCollisionEnter(const engine::Collision& collision) override;

    static void bind(engine::TypeBuilder<CarDriftingGame>& t);

private:
    void showTexts(bool shown);
};

} // namespace game
