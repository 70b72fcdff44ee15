#pragma once
// Speed checkers. SpeedChecker is the single-player city's: a car passing through at or above
// `SpeedCheck` km/h (as the HUD's dashboard reads the player's car) wins the job and its money,
// and the checker goes `DestroyTime` seconds later; a slower pass shows the speed and a lose
// message, cleared after `DestroyTime`, and may try again. SpeedTestCanvas is the result panel
// template "SpeedTestCanvas" that removes itself 3 s after it appears.
#include "game/activities/trigger_bodies.h"
#include "platform/engine/engine.h"
#include "platform/ui/ui.h"

#include <string>

namespace vehicle {
class CarController;
class VehicleDashboard;
} // namespace vehicle

namespace game {

// "SPEED :87 KPH" for 87.9 km/h: the speed cut to whole km/h.
std::string speedLine(float kmh);

// The five result lines of a pass: "WIN JOBS", "SPEED :87 KPH", "500$" or "LOSE JOBS" and the speed.
struct SpeedResultTexts {
    std::string winText, winSpeed, moneyText, loseText, loseSpeed;
    static SpeedResultTexts of(bool won, float speedKmh, int money);
};

class SpeedChecker : public engine::Component {
public:
    engine::Ref<vehicle::CarController> targetVehicle;
    engine::Ref<vehicle::VehicleDashboard> inputs;
    float SpeedCheck = 0;
    int AddMoney = 0;
    float DestroyTime = 0;
    engine::Ref<engine::Text> LoseText, LoseSpeed, WinText, WinSpeed, MoneyText;
    engine::Ref<engine::SceneObject> SpeedCanvas;

    void MissionDestroye();
    void ClearTextDestroy();

    void onStart() override;
    void onTriggerEnter(engine::Collider& other) override;
    void onTriggerExit(engine::Collider& col) override;
    static void bind(engine::TypeBuilder<SpeedChecker>& t);

private:
    void write(const SpeedResultTexts& texts);
    TriggerBodies bodies_;
};

class SpeedTestCanvas : public engine::Component {
public:
    engine::Ref<engine::Text> LoseText, LoseSpeed, WinText, WinSpeed, MoneyText;

    void DestroyNewObject();
    void show(const SpeedResultTexts& texts);

    void onStart() override;
    static void bind(engine::TypeBuilder<SpeedTestCanvas>& t);
};

} // namespace game
