/*
 * Turns touches or device tilt into one set of driving inputs per frame and blends it with the
 * keyboard and axis readings. An enabled MobileControls puts itself in the world's shared
 * settings, and readPlayerControls finds it there and asks it for its controls. The scheme chosen
 * in those settings decides which sampler runs and where steering comes from. The ids of the
 * fingers on the wheel and the stick are shared state: the samplers claim them, and the button
 * tests then ignore those fingers.
 */
#include "platform/vehicle/mobile_controls.h"
#include "platform/engine/reflect.h"

#include <algorithm>
#include <cmath>

namespace vehicle {

using engine::Touch;
using engine::TouchPhase;
using engine::Vec2;

namespace {
constexpr float kDegrees = 57.2957795f;

// Keeps an angle difference in -180..180. atan2 jumps at half a turn, so a finger going from 179
// to -179 degrees gives -358, which becomes the true 2 degree step.
float wrapDegrees(float a) {
    while (a > 180) a -= 360;
    while (a < -180) a += 360;
    return a;
}
bool live(const Touch& t) { return t.phase != TouchPhase::Ended; }
} // namespace

void MobileControls::bind(engine::TypeBuilder<MobileControls>& t) {
    t.field("gasButton", &MobileControls::gasButton)
        .field("brakeButton", &MobileControls::brakeButton)
        .field("leftButton", &MobileControls::leftButton)
        .field("rightButton", &MobileControls::rightButton)
        .field("handbrakeButton", &MobileControls::handbrakeButton)
        .field("boostButton", &MobileControls::boostButton)
        .field("steeringWheelCenter", &MobileControls::steeringWheelCenter)
        .field("steeringWheelRadius", &MobileControls::steeringWheelRadius)
        .field("steeringWheelMaxAngle", &MobileControls::steeringWheelMaxAngle)
        .field("steeringWheelReturnRate", &MobileControls::steeringWheelReturnRate)
        .field("joystickCenter", &MobileControls::joystickCenter)
        .field("joystickRadius", &MobileControls::joystickRadius)
        .field("steeringWheelAngle", &MobileControls::steeringWheelAngle)
        .field("joystickValue", &MobileControls::joystickValue)
        .field("schemeViews", &MobileControls::schemeViews);
}

void MobileControls::showSchemeViews() {
    const auto& s = settingsOf(world());
    const bool mobile = s.controllerType == ControllerType::Mobile && world().services().touchScreen;
    for (size_t i = 0; i < schemeViews.size(); ++i)
        if (engine::SceneObject* view = schemeViews[i].get()) {
            // A view's index in schemeViews must equal its scheme's enum number; off mobile, every
            // view is hidden.
            const bool shown = mobile && int(i) == int(s.mobileScheme);
            if (view->activeSelf() != shown) view->setActive(shown);
        }
}

void MobileControls::onEnable() {
    auto& s = settingsOf(world());
    // The first active instance keeps the slot; a later one takes over only if that one is gone or
    // disabled.
    if (!s.mobileControls || !s.mobileControls->isActiveAndEnabled()) s.mobileControls = this;
}

void MobileControls::onDisable() {
    auto& s = settingsOf(world());
    // Clears the slot only if it is ours, so disabling a spare instance does not cut off the
    // registered one.
    if (s.mobileControls.get() == this) s.mobileControls = nullptr;
}

Vec2 MobileControls::toScreen(Vec2 pixels) const {
    const auto& sv = world().services();
    return {pixels.x / float(std::max(1, sv.screenWidth)), pixels.y / float(std::max(1, sv.screenHeight))};
}

bool MobileControls::pressed(const ScreenRect& area) const {
    // Fingers holding the wheel or stick are skipped, so sliding one across a pedal does not press
    // it.
    for (const Touch& t : world().input().touches())
        if (live(t) && t.id != wheelTouch_ && t.id != stickTouch_ && area.contains(toScreen(t.position))) return true;
    return false;
}

void MobileControls::sampleSteeringWheel(float dt) {
    const auto& sv = world().services();
    const Vec2 centre{steeringWheelCenter.x * float(sv.screenWidth), steeringWheelCenter.y * float(sv.screenHeight)};
    // Measured against screen height alone, so the grab area stays a circle at any aspect ratio.
    const float radius = steeringWheelRadius * float(sv.screenHeight);
    const Touch* held = nullptr;
    for (const Touch& t : world().input().touches()) {
        if (t.id == wheelTouch_) held = &t;
        else if (wheelTouch_ < 0 && t.phase == TouchPhase::Began && glm::length(t.position - centre) <= radius) {
            wheelTouch_ = t.id;
            held = &t;
            const Vec2 d = t.position - centre;
            // Starting from the finger's own angle makes the first difference zero, so the wheel
            // does not jump when grabbed.
            wheelGrabAngle_ = std::atan2(d.y, d.x) * kDegrees;
        }
    }
    if (held && live(*held)) {
        const Vec2 d = held->position - centre;
        // Within a pixel of the centre the direction is too unstable to use, so the wheel holds
        // its angle.
        if (glm::length(d) > 1.0f) {
            const float angle = std::atan2(d.y, d.x) * kDegrees;
            // Screen angles grow anticlockwise; the wheel reads clockwise as a right turn.
            steeringWheelAngle = std::clamp(steeringWheelAngle - wrapDegrees(angle - wheelGrabAngle_), -steeringWheelMaxAngle,
                                            steeringWheelMaxAngle);
            // Moves on even when the wheel is at its stop, so turning back responds at once.
            wheelGrabAngle_ = angle;
        }
        return;
    }
    wheelTouch_ = -1;
    const float back = steeringWheelReturnRate * dt;
    // Steps towards zero without overshooting: with a step of 8, an angle of 20 becomes 12, then
    // 4, then exactly 0.
    steeringWheelAngle = std::abs(steeringWheelAngle) <= back ? 0 : steeringWheelAngle - std::copysign(back, steeringWheelAngle);
}

void MobileControls::sampleJoystick() {
    const auto& sv = world().services();
    const Vec2 centre{joystickCenter.x * float(sv.screenWidth), joystickCenter.y * float(sv.screenHeight)};
    // At least one pixel, since the offset is divided by it below.
    const float radius = std::max(1.0f, joystickRadius * float(sv.screenHeight));
    const Touch* held = nullptr;
    for (const Touch& t : world().input().touches()) {
        if (t.id == stickTouch_) held = &t;
        else if (stickTouch_ < 0 && t.phase == TouchPhase::Began && glm::length(t.position - centre) <= radius) {
            stickTouch_ = t.id;
            held = &t;
        }
    }
    if (held && live(*held)) {
        Vec2 v = (held->position - centre) / radius;
        // Past the rim only the direction counts: an offset of (2, 0) radii reads as (1, 0).
        if (glm::length(v) > 1) v = glm::normalize(v);
        joystickValue = v;
        return;
    }
    stickTouch_ = -1;
    joystickValue = Vec2(0);
}

const DriverControls& MobileControls::controls() {
    const uint64_t frame = world().time().frameCount();
    // Later calls in a frame reuse the result; sampling again would apply the wheel's return step
    // twice.
    if (frame == sampledFrame_) return current_;
    sampledFrame_ = frame;
    const auto& settings = settingsOf(world());
    // Unscaled time, so the wheel's return does not depend on the time scale.
    const float dt = float(world().time().unscaledDeltaTime());
    const auto scheme = settings.mobileScheme;

    // Only the active scheme keeps a finger; switching schemes lets go of the other one.
    if (scheme == MobileControlScheme::SteeringWheel) sampleSteeringWheel(dt);
    else { wheelTouch_ = -1; steeringWheelAngle = 0; }
    if (scheme == MobileControlScheme::Joystick) sampleJoystick();
    else { stickTouch_ = -1; joystickValue = Vec2(0); }

    DriverControls c;
    // Read after the samplers, because pressed() relies on the finger ids they have just claimed
    // or released.
    c.handbrake = pressed(handbrakeButton);
    c.boost = pressed(boostButton);
    // Gas and brake held together cancel to 0.
    const float pedals = (pressed(gasButton) ? 1.0f : 0.0f) - (pressed(brakeButton) ? 1.0f : 0.0f);
    switch (scheme) {
    case MobileControlScheme::TouchButtons:
        c.vertical = pedals;
        c.horizontal = (pressed(rightButton) ? 1.0f : 0.0f) - (pressed(leftButton) ? 1.0f : 0.0f);
        break;
    case MobileControlScheme::Tilt:
        c.vertical = pedals;
        c.horizontal = std::clamp(world().input().acceleration().x * settings.tiltSensitivity, -1.0f, 1.0f);
        break;
    case MobileControlScheme::SteeringWheel:
        c.vertical = pedals;
        c.horizontal = steeringWheelMaxAngle > 0 ? steeringWheelAngle / steeringWheelMaxAngle : 0;
        break;
    case MobileControlScheme::Joystick:
        // The stick replaces the pedal buttons here, while handbrake and boost still come from
        // theirs.
        c.vertical = joystickValue.y;
        c.horizontal = joystickValue.x;
        break;
    }
    current_ = c;
    return current_;
}

DriverControls readPlayerControls(engine::World& world) {
    const auto& input = world.input();
    DriverControls c;
    c.vertical = input.getAxis("Vertical");
    c.horizontal = input.getAxis("Horizontal");
    c.handbrake = input.getKey("space");
    c.boost = input.getKey("left shift");
    auto& settings = settingsOf(world);
    if (settings.controllerType == ControllerType::Mobile && world.services().touchScreen) {
        if (MobileControls* touch = settings.mobileControls.get(); touch && touch->isActiveAndEnabled()) {
            const DriverControls& t = touch->controls();
            // Touch adds to the keys instead of replacing them: full gas on both stays at 1, and
            // opposite inputs cancel.
            c.vertical = std::clamp(c.vertical + t.vertical, -1.0f, 1.0f);
            c.horizontal = std::clamp(c.horizontal + t.horizontal, -1.0f, 1.0f);
            c.handbrake = c.handbrake || t.handbrake;
            c.boost = c.boost || t.boost;
        }
    }
    return c;
}

} // namespace vehicle
