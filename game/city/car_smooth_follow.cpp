/*
 * Places the camera once a frame from the target car's position, heading and speed. Heading and
 * height are read back from the camera itself and eased towards the car's, while the distance is
 * eased from its own last value. The three are then combined into one position, and the camera is
 * turned to the car last, because the view direction depends on where it stands.
 */
#include "game/city/car_smooth_follow.h"

#include "game/city/smooth_damp.h"
#include "platform/vehicle/vehicle.h"

namespace game {

using engine::Vec3;

void CarSmoothFollow::bind(engine::TypeBuilder<CarSmoothFollow>& t) {
    t.field("target", &CarSmoothFollow::target)
        .field("distance", &CarSmoothFollow::distance)
        .field("height", &CarSmoothFollow::height)
        .field("heightDamping", &CarSmoothFollow::heightDamping)
        .field("lookAtHeight", &CarSmoothFollow::lookAtHeight)
        .field("parentRigidbody", &CarSmoothFollow::parentRigidbody)
        .field("rotationSnapTime", &CarSmoothFollow::rotationSnapTime)
        .field("distanceSnapTime", &CarSmoothFollow::distanceSnapTime)
        .field("distanceMultiplier", &CarSmoothFollow::distanceMultiplier)
        .field("lookAtVector", &CarSmoothFollow::lookAtVector)
        .field("usedDistance", &CarSmoothFollow::usedDistance)
        .field("wantedRotationAngle", &CarSmoothFollow::wantedRotationAngle)
        .field("wantedHeight", &CarSmoothFollow::wantedHeight)
        .field("currentRotationAngle", &CarSmoothFollow::currentRotationAngle)
        .field("currentHeight", &CarSmoothFollow::currentHeight)
        .field("wantedPosition", &CarSmoothFollow::wantedPosition)
        .field("yVelocity", &CarSmoothFollow::yVelocity)
        .field("zVelocity", &CarSmoothFollow::zVelocity);
}

// lookAtVector is derived once, so a later change of lookAtHeight alone does not move the point
// looked at.
void CarSmoothFollow::onStart() { lookAtVector = Vec3(0, lookAtHeight, 0); }

// The city's car is spawned at run time, so a scene leaves the target empty and the camera
// takes the player's registered car (and its body) once there is one.
void CarSmoothFollow::followPlayerCarWhenUnset() {
    // A target that is already set is kept, and its body is then not looked up either: without a
    // parentRigidbody the speed counts as 0.
    if (target) return;
    vehicle::CarController* car = vehicle::settingsOf(world()).activePlayerVehicle();
    if (!car) return;
    target = &car->object();
    if (!parentRigidbody) parentRigidbody = car->body();
}

void CarSmoothFollow::onLateUpdate() {
    followPlayerCarWhenUnset();
    engine::SceneObject* car = target.get();
    if (!car) return;
    engine::SceneObject& camera = object();
    const float dt = float(world().time().deltaTime());
    const Vec3 carPosition = car->position();

    wantedHeight = carPosition.y + height;
    currentHeight = camera.position().y;
    wantedRotationAngle = car->eulerAngles().y;
    currentRotationAngle = camera.eulerAngles().y;
    // The angle form is needed because headings wrap: from 350 to 10 degrees is a turn of 20, not
    // of 340. yVelocity belongs to the heading and zVelocity to the distance; they must not be
    // shared.
    currentRotationAngle = city::smoothDampAngle(currentRotationAngle, wantedRotationAngle, yVelocity, rotationSnapTime, dt);
    // The clamp stops a long frame from overshooting the wanted height. With a damping of 2, a
    // frame of 0.1 s covers a fifth of the gap and one of 0.5 s or more closes it.
    currentHeight += (wantedHeight - currentHeight) * std::clamp(heightDamping * dt, 0.0f, 1.0f);
    wantedPosition = Vec3(carPosition.x, currentHeight, carPosition.z);

    const float speed = parentRigidbody ? glm::length(parentRigidbody->velocity()) : 0.0f;
    // A distance, not an angle: eased straight towards its target however far it is (for
    // jumps under 180 this is what the wrapped angle form gave).
    usedDistance = city::smoothDamp(usedDistance, distance + speed * distanceMultiplier, zVelocity, distanceSnapTime, dt);

    // Starts above the car and steps back along the eased heading: at heading 0 and distance 20
    // the offset is (0, 0, -20). Turning about the vertical axis alone leaves the eased height as
    // it is.
    wantedPosition += engine::quatFromEulerDegrees({0, currentRotationAngle, 0}) * Vec3(0, 0, -usedDistance);
    camera.setPosition(wantedPosition);
    camera.lookAt(carPosition + lookAtVector, engine::kUp);
}

} // namespace game
