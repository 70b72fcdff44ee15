#pragma once
// The vehicle package: the car controller and what surrounds it (settings, presets, controls,
// camera, dashboard, tuning, the base car). Everything a game script needs of it.
#include "platform/engine/engine.h"
#include "platform/vehicle/car_body.h"
#include "platform/vehicle/car_builder.h"
#include "platform/vehicle/car_controller.h"
#include "platform/vehicle/car_setup.h"
#include "platform/vehicle/dashboard_gauges.h"
#include "platform/vehicle/engine_sound.h"
#include "platform/vehicle/handling_presets.h"
#include "platform/vehicle/mobile_controls.h"
#include "platform/vehicle/player_camera.h"
#include "platform/vehicle/telemetry.h"
#include "platform/vehicle/tyre_smoke.h"
#include "platform/vehicle/vehicle_dashboard.h"
#include "platform/vehicle/vehicle_settings.h"
#include "platform/vehicle/vehicle_tuning.h"

namespace vehicle {

// Registers CarController, CarSetup, CarBody, TyreSmoke, MobileControls, PlayerCamera, VehicleDashboard
// and DashboardGauges.
// The physics types must be registered as well (engine::registerPhysicsTypes), and for the
// base car the render and UI types.
void registerVehicleTypes(engine::TypeRegistry& registry);

} // namespace vehicle
