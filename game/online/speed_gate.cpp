#include "game/online/speed_gate.h"

#include "game/city/vehicle_capture.h"
#include "game/online/widget_helpers.h"
#include "game/profile/profile_keys.h"
#include "platform/network/network_service.h"
#include "platform/vehicle/car_controller.h"

namespace game {

std::string speedLine(float kmh) { return "SPEED :" + std::to_string(int(kmh)) + " KPH"; }

void SpeedTestNetlyn::onTriggerEnter(engine::Collider& other) {
    vehicle::CarController* car = captureVehicle(targetVehicle, other);
    if (auto* view = object().getComponent<network::NetworkView>()) view->transferOwnershipToLocal();
    if (!car) return;
    auto* carView = car->object().getComponentInChildren<network::NetworkView>(true);
    if (!carView || !carView->isMine()) return;
    const bool win = car->speed >= SpeedCheck;
    engine::SceneObject* panel = world().instantiate("SpeedTestCanvas", engine::Vec3(0), engine::Quat(1, 0, 0, 0));
    auto* texts = panel ? panel->getComponent<SpeedTestCanvas>() : nullptr;
    if (panel)
        if (engine::SceneObject* container = world().findWithTag("SpeedRef")) {
            panel->setParent(container, false);
            panel->setLocalPosition(engine::Vec3(0));
            panel->setLocalRotation(engine::Quat(1, 0, 0, 0));
        }
    using online::write;
    if (texts) {
        write(texts->WinText, win ? "WIN JOBS" : "");
        write(texts->WinSpeed, win ? speedLine(car->speed) : "");
        write(texts->MoneyText, win ? std::to_string(AddMoney) + "$" : "");
        write(texts->LoseText, win ? "" : "LOSE JOBS");
        write(texts->LoseSpeed, win ? "" : speedLine(car->speed));
    }
    if (win) world().prefs().setInt(keys::moneyDolar, world().prefs().getInt(keys::moneyDolar) + AddMoney);
}

void SpeedTestNetlyn::onTriggerExit(engine::Collider& other) { releaseVehicle(targetVehicle, other); }

void SpeedTestCanvas::bind(engine::TypeBuilder<SpeedTestCanvas>& t) {
    t.field("LoseText", &SpeedTestCanvas::LoseText)
        .field("LoseSpeed", &SpeedTestCanvas::LoseSpeed)
        .field("WinText", &SpeedTestCanvas::WinText)
        .field("WinSpeed", &SpeedTestCanvas::WinSpeed)
        .field("MoneyText", &SpeedTestCanvas::MoneyText)
        .method("DestroyNewObject", &SpeedTestCanvas::DestroyNewObject);
}

void SpeedTestNetlyn::bind(engine::TypeBuilder<SpeedTestNetlyn>& t) {
    t.field("targetVehicle", &SpeedTestNetlyn::targetVehicle)
        .field("SpeedCheck", &SpeedTestNetlyn::SpeedCheck)
        .field("AddMoney", &SpeedTestNetlyn::AddMoney);
}

} // namespace game
