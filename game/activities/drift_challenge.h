#pragma once
// The timed drift challenge. DriftSpawnController is a zone in the city: while a car carrying
// CarDrifting stands in it, it offers the challenge on a panel; once accepted, the challenge
// restarts on every physics step until the car leaves the zone, and then runs. CarDrifting
// counts drift points like the free-roam scorer (1.25 a tick) against the zone's target and
// time limit: a win pays `MissionMoneyDolar` and removes the zone, a loss costs nothing.
#include "platform/engine/engine.h"
#include "platform/ui/ui.h"

#include <string>

namespace vehicle {
class CarController;
}

namespace game {

class CarDrifting : public engine::Component {
public:
    float currentDriftPoint = 0;
    float totalDriftPoint = 0;
    engine::Ref<engine::Text> currentPointText, totalPointText, timeLeftText;
    float pointCoefficient = 1.25f;
    float time = 100;
    bool isGameOver = false;
    bool driftModeOn = false;
    int MissionMoneyDolar = 0;
    float MissionDrift = 0;
    engine::Ref<engine::Image> PanelWinObject;
    engine::Ref<engine::Text> Total_Point_Win_Text, Total_Money_Win_Text, Win_Text_Text;
    std::string objename;
    engine::Ref<vehicle::CarController> carControllerScript;
    std::string points;
    std::string timeLeft;

    void CheckUINew();
    void Drifting();
    void GameOverController();
    void AddDriftPoint();
    void CloseWinPanels();
    engine::Routine TextColor(float waitTime);

    void onStart() override;
    void onUpdate() override;
    void onCollisionEnter(const engine::Collision& collision) override;
    static void bind(engine::TypeBuilder<CarDrifting>& t);

private:
    void endChallenge();
    void showRunningTexts(bool shown);
    void showResult(bool panel, bool points, bool money, bool title);
};

class DriftSpawnController : public engine::Component {
public:
    engine::Ref<CarDrifting> DriftingCar;
    engine::Ref<engine::SceneObject> CanvasPanel;
    int driftindex = 0; // the player's answer: 0 none yet, 1 accepted, 2 declined
    float newtime = 0;
    float driftpoint = 0;

    void MissionDrift(int index) { driftindex = index; }

    void onTriggerStay(engine::Collider& other) override;
    void onTriggerExit(engine::Collider& other) override;
    static void bind(engine::TypeBuilder<DriftSpawnController>& t);

private:
    void showPanel(bool shown);
};

} // namespace game
