/*
 * Copies the readings of the settings' active player car into plain fields that the HUD and
 * scripts can read. The frame and physics callbacks both go through refresh(), and currentSpeed()
 * runs it too before answering, so a caller need not wait for the next update.
 */
#include "platform/vehicle/vehicle_dashboard.h"

#include "platform/vehicle/car_controller.h"
#include "platform/engine/reflect.h"

namespace vehicle {

void VehicleDashboard::bind(engine::TypeBuilder<VehicleDashboard>& t) {
    t.field("speed", &VehicleDashboard::speed)
        .field("engineRPM", &VehicleDashboard::engineRPM)
        .field("maxEngineRPM", &VehicleDashboard::maxEngineRPM)
        .field("fuelCapacity", &VehicleDashboard::fuelCapacity)
        .field("gear", &VehicleDashboard::gear)
        .field("fuel", &VehicleDashboard::fuel)
        .field("nitrous", &VehicleDashboard::nitrous)
        .field("damage", &VehicleDashboard::damage)
        .field("driftingNow", &VehicleDashboard::driftingNow)
        .method("currentSpeed", &VehicleDashboard::currentSpeed);
}

float VehicleDashboard::currentSpeed() {
    refresh();
    return speed;
}

// The car is looked up anew each time, so a switch of player car shows at the next refresh. A car
// the player may not drive at the moment is still read.
void VehicleDashboard::refresh() {
    CarController* car = settingsOf(world()).activePlayerVehicle();
    if (!car) {
        // Clearing everything keeps the last car's values from lingering on the HUD.
        speed = engineRPM = maxEngineRPM = fuel = fuelCapacity = nitrous = damage = 0;
        gear = 0;
        driftingNow = false;
        return;
    }
    speed = car->refreshSpeed();
    engineRPM = car->engineRPM;
    maxEngineRPM = car->maxEngineRPM;
    fuelCapacity = car->fuelTankCapacity;
    gear = car->reversing ? -1 : car->currentGear + 1;
    fuel = car->fuelTank;
    nitrous = car->nitrous;
    damage = car->damage;
    driftingNow = car->driftingNow;
}

} // namespace vehicle
