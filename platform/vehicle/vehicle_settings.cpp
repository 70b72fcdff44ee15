/*
 * Tracks which car and cameras are current for a world. The lookups test the stored references at
 * each call and return null, or for the main camera fall back to a tag search, when the object is
 * gone or inactive.
 */
#include "platform/vehicle/vehicle_settings.h"

#include "platform/vehicle/car_controller.h"
#include "platform/vehicle/player_camera.h"

namespace vehicle {

void VehicleSettings::registerPlayerVehicle(CarController& car, bool controllable) {
    playerVehicle = &car;
    playerControl = controllable;
    // Seeds the reading so that it does not show the previous car's speed until the next refresh.
    dashboardSpeed = car.speed;
}

CarController* VehicleSettings::activePlayerVehicle() const {
    CarController* car = playerVehicle.get();
    return car && car->isActiveAndEnabled() ? car : nullptr;
}

PlayerCamera* VehicleSettings::activePlayerCamera() const {
    PlayerCamera* cam = playerCamera.get();
    return cam && cam->isActiveAndEnabled() ? cam : nullptr;
}

engine::SceneObject* mainCameraOf(engine::World& world) {
    auto& s = settingsOf(world);
    if (engine::SceneObject* cam = s.mainCamera.get(); cam && cam->activeInHierarchy()) return cam;
    return world.findWithTag("MainCamera");
}

} // namespace vehicle
