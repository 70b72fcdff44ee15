#pragma once
// UInterfaceController: prepares the vehicle package for the phone when a city starts (the
// everyday handling preset, the mobile controls of the scheme chosen in the settings, sound on
// or off), lets the HUD's buttons pick a handling preset, and shows the nitrous reserve.
#include "platform/engine/engine.h"
#include "platform/ui/ui.h"

namespace vehicle {
struct VehicleSettings;
}

namespace game {

class UInterfaceController : public engine::Component {
public:
    // The world's vehicle settings, looked up again whenever empty; not scene data.
    vehicle::VehicleSettings* VKXSettingsInstance = nullptr;
    engine::Ref<engine::Slider> NosSlider;

    void CarControllerType(int index);

    void onStart() override;
    void onUpdate() override;

    static void bind(engine::TypeBuilder<UInterfaceController>& t);

private:
    vehicle::VehicleSettings& settings();
};

} // namespace game
