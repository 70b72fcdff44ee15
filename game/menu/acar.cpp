/*
 * Turns two drift velocities, in degrees per frame, into a camera position around the target.
 * onUpdate handles the keys and adds automatic turning to the sideways drift; onLateUpdate adds
 * the drag, advances the angles, applies the zoom, places the camera and then lets the drift fade.
 * onStart has to come first, as it takes the starting angles from the object and saves the normal
 * turning speed.
 */
#include "game/menu/acar.h"

#include "platform/physics/physics.h"
#include "platform/engine/reflect.h"

#include <algorithm>

namespace game {

namespace {
// Degrees of turning drift per pixel dragged, by mouse or finger.
constexpr float kDragScale = 0.02f;
constexpr float kScrollZoom = 5;
} // namespace

void acar::onStart() {
    rkeyActive = autoRotateOn;
    autoRotateValue = 1;
    const engine::Vec3 angles = object().eulerAngles();
    rotationYAxis = angles.y;
    // Euler angles read back in [0, 360): a camera tilted slightly up would otherwise start at
    // 350 degrees and be clamped to the top limit.
    rotationXAxis = angles.x > 180 ? angles.x - 360 : angles.x;
    // Shift overwrites autoRotateSpeed, so the value to return to is kept here.
    originalAutoRotateSpeed = autoRotateSpeed;
    if (auto* body = getComponent<engine::Rigidbody>()) body->freezeRotation = true;
}

void acar::onUpdate() {
    const engine::Input& input = world().input();
    // Damping removes a share of the drift each frame, so it settles near autoRotateSpeed /
    // smoothTime: with 1 and 2, about 0.5 degrees a frame.
    if (autoRotateOn) velocityX += autoRotateSpeed * autoRotateValue * float(world().time().deltaTime());
    if (input.getKeyUp("r")) {
        autoRotateOn = !autoRotateOn;
        rkeyActive = autoRotateOn;
    }
    if (input.getKeyDown("left shift") && !faster) {
        faster = true;
        autoRotateOn = true;
        autoRotateSpeed = autoRotateSpeedFast;
    }
    if (input.getKeyUp("left shift") && faster) {
        faster = false;
        autoRotateSpeed = originalAutoRotateSpeed;
        // Shift switched turning on by itself, so it goes off again unless "r" had left it on.
        if (!rkeyActive) autoRotateOn = false;
    }
    autoRotateValue = autoRotateReverse ? -1.f : 1.f;
}

float acar::ClampAngle(float angle, float min, float max) {
    // At most one turn is taken off: with limits -20 and 80, 400 becomes 40, while 350 stays and
    // ends at 80.
    if (angle < -360) angle += 360;
    if (angle > 360) angle -= 360;
    return std::clamp(angle, min, max);
}

void acar::pullInFrontOfObstacles() {
    if (!world().physics()) return;
    const engine::Vec3 from = target->position(), to = object().position();
    if (from == to) return;
    if (auto hit = engine::physicsOf(world()).linecast(from, to)) distance -= hit->distance;
}

void acar::onLateUpdate() {
    if (!target) {
        world().log().write("Orbit Camera - No Target Set");
        return;
    }
    const engine::Input& input = world().input();
    if (input.getMouseButton(0)) {
        // Back to pixels, so a mouse drag turns the camera as far as the same finger drag does.
        velocityX += xSpeed * input.getAxis("Mouse X") / engine::kMouseAxisPerPixel * speed * kDragScale;
        velocityY += ySpeed * input.getAxis("Mouse Y") / engine::kMouseAxisPerPixel * kDragScale;
    } else if (input.touchCount() > 0) {
        const engine::Vec2 moved = input.touch(0).deltaPosition;
        // With xSpeed and speed at 1, a 100 pixel drag adds 2 degrees a frame; speed scales
        // sideways motion only.
        velocityX += xSpeed * moved.x * speed * kDragScale;
        velocityY += ySpeed * moved.y * kDragScale;
    }
    rotationYAxis += velocityX;
    // The limits stop the angle but not velocityY, which fades through damping alone.
    rotationXAxis = ClampAngle(rotationXAxis - velocityY, yMinLimit, yMaxLimit);
    const engine::Quat orientation = engine::quatFromEulerDegrees({rotationXAxis, rotationYAxis, 0});

    // The axis is a tenth a wheel notch: one notch moves the camera half a metre.
    distance = std::clamp(distance - kScrollZoom * input.getAxis("Mouse ScrollWheel"), distanceMin, distanceMax);
    if (collision) pullInFrontOfObstacles();

    object().setRotation(orientation);
    object().setPosition(target->position() + orientation * engine::Vec3(0, 0, -distance));

    // At 0.02 s and smoothTime 2, 4% of the drift goes each frame. Without the upper limit a 0.6 s
    // frame would give 1.2 and reverse the drift.
    const float damping = std::clamp(float(world().time().deltaTime()) * smoothTime, 0.f, 1.f);
    velocityX -= velocityX * damping;
    velocityY -= velocityY * damping;
}

// onStart overwrites rkeyActive, autoRotateValue, originalAutoRotateSpeed and both rotation
// angles, so values set on these before it do not last.
void acar::bind(engine::TypeBuilder<acar>& t) {
    t.field("target", &acar::target)
        .field("autoRotateOn", &acar::autoRotateOn)
        .field("autoRotateReverse", &acar::autoRotateReverse)
        .field("autoRotateSpeed", &acar::autoRotateSpeed)
        .field("originalAutoRotateSpeed", &acar::originalAutoRotateSpeed)
        .field("autoRotateSpeedFast", &acar::autoRotateSpeedFast)
        .field("autoRotateValue", &acar::autoRotateValue)
        .field("distance", &acar::distance)
        .field("distanceMin", &acar::distanceMin)
        .field("distanceMax", &acar::distanceMax)
        .field("speed", &acar::speed)
        .field("xSpeed", &acar::xSpeed)
        .field("ySpeed", &acar::ySpeed)
        .field("yMinLimit", &acar::yMinLimit)
        .field("yMaxLimit", &acar::yMaxLimit)
        .field("smoothTime", &acar::smoothTime)
        .field("autoTimer", &acar::autoTimer)
        .field("rotationYAxis", &acar::rotationYAxis)
        .field("rotationXAxis", &acar::rotationXAxis)
        .field("velocityX", &acar::velocityX)
        .field("velocityY", &acar::velocityY)
        .field("faster", &acar::faster)
        .field("rkeyActive", &acar::rkeyActive)
        .field("collision", &acar::collision)
        .method("ClampAngle", &acar::ClampAngle)
        .method("PositionTest", &acar::PositionTest);
}

} // namespace game
