#pragma once
// The base car, built in code: body, glass, four wheels with rims and calipers, neon projector,
// number plate, colliders, tyre smoke and the controller. assets/templates/BaseCar.json is the
// same car as data for the scene loader; CarSetup (car_setup.h) fits both to their CarParams.
// Needs the render, UI, physics and vehicle types registered in the world.
#include "platform/engine/engine.h"
#include "platform/vehicle/car_setup.h"

namespace vehicle {

class CarController;

// Creates the car as a root object at `position`, heading along +Z turned by `rotation`.
CarController& buildCar(engine::World& world, const CarParams& params, const engine::Vec3& position = engine::Vec3(0),
                        const engine::Quat& rotation = engine::Quat(1, 0, 0, 0));

} // namespace vehicle
