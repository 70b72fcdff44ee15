/*
 * Sets up the shared vehicle settings once at start, then copies the active car's nitrous to a
 * slider on each update. Start, update and the preset buttons reach the settings through one
 * cached lookup, so they work on the same object whichever runs first.
 */
#include "game/city/u_interface_controller.h"

#include "game/profile/profile_keys.h"
#include "platform/vehicle/vehicle.h"
#include "platform/engine/reflect.h"

namespace game {

vehicle::VehicleSettings& UInterfaceController::settings() {
    if (!VKXSettingsInstance) VKXSettingsInstance = &vehicle::settingsOf(world());
    return *VKXSettingsInstance;
}

void UInterfaceController::onStart() {
    auto& s = settings();
    s.selectPreset(vehicle::kEverydayPreset);
    s.controllerType = vehicle::ControllerType::Mobile;
    // The settings panel's order: touch buttons, steering wheel, tilt.
    const int scheme = world().prefs().getInt(keys::gamePlayerLevel);
    // Values other than 0 and 1 fall through to tilt, so a stored 2 and a stray -1 give the same
    // scheme.
    s.mobileScheme = scheme == 0   ? vehicle::MobileControlScheme::TouchButtons
                     : scheme == 1 ? vehicle::MobileControlScheme::SteeringWheel
                                   : vehicle::MobileControlScheme::Tilt;
    world().services().soundPaused = world().prefs().getInt(keys::audioPosition) != 0;
}

void UInterfaceController::CarControllerType(int index) { settings().selectPreset(index); }

void UInterfaceController::onUpdate() {
    const vehicle::CarController* car = settings().activePlayerVehicle();
    engine::Slider* slider = NosSlider.get();
    // Without an active car or a slider the bar keeps its last value, and the log gets a line on
    // each such update.
    if (!car || !slider) {
        world().log().write("Error");
        return;
    }
    // The slider takes a share: a nitrous of 40 shows as 0.4.
    slider->setValue(car->nitrous / 100.0f);
}

void UInterfaceController::bind(engine::TypeBuilder<UInterfaceController>& t) {
    t.field("NosSlider", &UInterfaceController::NosSlider).method("CarControllerType", &UInterfaceController::CarControllerType);
}

} // namespace game
