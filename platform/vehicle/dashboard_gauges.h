#pragma once
// DashboardGauges: the driver's instruments on the HUD, drawn from the VehicleDashboard readings
// on the same object: speed in km/h, the gear (R in reverse, N without a car), the revs as a bar
// that turns red near the limiter and as a number, and the fuel and nitrous levels as bars.
#include "platform/engine/engine.h"
#include "platform/ui/ui.h"

#include <string>

namespace vehicle {

class VehicleDashboard;

class DashboardGauges : public engine::Component {
public:
    engine::Ref<engine::Text> speedText, gearText, rpmText;
    engine::Ref<engine::Image> revBar, fuelBar, nitrousBar; // horizontally filled images
    float redlineShare = 0.9f; // of the limiter's rpm, where the rev bar turns red
    engine::Color revColor{1, 0.7f, 0, 1}, redlineColor{0.9f, 0.1f, 0.1f, 1};

    static void bind(engine::TypeBuilder<DashboardGauges>& t);
    void onStart() override;
    void onUpdate() override;

private:
    engine::Ref<VehicleDashboard> readings_;
};

// What the gear indicator shows for a dashboard gear reading (1-based, -1 reverse, 0 no car).
std::string gearLabel(int gear);

} // namespace vehicle
