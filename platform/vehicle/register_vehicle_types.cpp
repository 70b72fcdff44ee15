/*
 * Puts the nine component classes of the vehicle package into the engine's type registry, one
 * registerType call each.
 */
#include "platform/vehicle/vehicle.h"

namespace vehicle {

// The string is the name each class is registered under, separate from the C++ name, so renaming a
// class leaves it unchanged.
void registerVehicleTypes(engine::TypeRegistry& registry) {
    engine::registerType<CarController>(registry, "CarController");
    engine::registerType<CarSetup>(registry, "CarSetup");
    engine::registerType<CarBody>(registry, "CarBody");
    engine::registerType<TyreSmoke>(registry, "TyreSmoke");
    engine::registerType<MobileControls>(registry, "MobileControls");
    engine::registerType<PlayerCamera>(registry, "PlayerCamera");
    engine::registerType<VehicleDashboard>(registry, "VehicleDashboard");
    engine::registerType<DashboardGauges>(registry, "DashboardGauges");
    engine::registerType<EngineSound>(registry, "EngineSound");
}

} // namespace vehicle
