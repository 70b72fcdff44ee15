#pragma once
// The room's speed checkers: SpeedTestNetlyn on each "Speed_Tavik" gate pays the player whose
// own car passes at or above its speed, every time, and shows the result on a short-lived
// "SpeedTestCanvas" panel under the "SpeedRef" container; other clients only take the gate over.
#include "platform/engine/engine.h"
#include "platform/ui/ui.h"

#include <string>

namespace engine {
class Collider;
}
namespace vehicle {
class CarController;
}

namespace game {

// "SPEED :87 KPH" for 87.9 km/h: the speed cut to whole km/h.
std::string speedLine(float kmh);

class SpeedTestCanvas : public engine::Component {
public:
    engine::Ref<engine::Text> LoseText, LoseSpeed, WinText, WinSpeed, MoneyText;

    void onStart() override { invoke("DestroyNewObject", 3); }
    void DestroyNewObject() { world().destroy(object()); }
    static void bind(engine::TypeBuilder<SpeedTestCanvas>& t);
};

class SpeedTestNetlyn : public engine::Component {
public:
    engine::Ref<vehicle::CarController> targetVehicle;
    float SpeedCheck = 0;
    int AddMoney = 0;

    void onTriggerEnter(engine::Collider& other) override;
    void onTriggerExit(engine::Collider& other) override;
    static void bind(engine::TypeBuilder<SpeedTestNetlyn>& t);
};

} // namespace game
