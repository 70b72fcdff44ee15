#pragma once
// CarDriftingGame: scores drifts in free roam. While the car drifts, each sixtieth of a second
// starts one more repeating tick (first 0.1 s later, then every second), so a drift's points
// grow with the square of its length; the first step or frame without a drift drops them all and banks
// the drift's money in totalMoney, which the car's set-up script pays out. A collision throws
// the drift in progress away. The ticks are counted on the fixed simulation clock, not per drawn
// frame, so the same drift pays the same at any frame rate.
#include "platform/engine/engine.h"
#include "platform/ui/ui.h"

#include <vector>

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
    void onFixedStep() override;
    void onCollisionEnter(const engine::Collision& collision) override;

    static void bind(engine::TypeBuilder<CarDriftingGame>& t);

private:
    void showTexts(bool shown);
    // Banks the drift in progress and drops its ticks.
    void endDrift();
    bool ticking_ = false;
    // Running ticks by the scoring frame (modulo one tick period) on which they are next due.
    std::vector<int> ticksByPhase_;
    double clock_ = 0;          // simulation time seen by this script
    long long scoringFrame_ = 0; // scoring frames counted out so far
};

} // namespace game
