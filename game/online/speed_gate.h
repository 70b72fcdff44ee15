#pragma once
// The room's speed checkers: SpeedTestNetlyn on each "Speed_Tavik" gate pays the player whose
// own car passes at or above its speed, every time, and shows the result on a short-lived
// "SpeedTestCanvas" panel under the "SpeedRef" container; other clients only take the gate over.
#include "game/activities/speed_checker.h"
#include "game/city/vehicle_capture.h"
#include "platform/engine/engine.h"
#include "platform/ui/ui.h"

namespace engine {
class Collider;
}
namespace vehicle {
class CarController;
}

namespace game {

class SpeedTestNetlyn : public engine::Component {
public:
    engine::Ref<vehicle::CarController> targetVehicle;
    float SpeedCheck = 0;
    int AddMoney = 0;

    void onTriggerEnter(engine::Collider& other) override;
    void onTriggerExit(engine::Collider& other) override;
    static void bind(engine::TypeBuilder<SpeedTestNetlyn>& t);

private:
    CarsInside inside_;
};

} // namespace game
