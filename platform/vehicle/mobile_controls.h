#pragma once
// MobileControls: the on-screen controls of a phone, as a component of the HUD. It reads the
// engine's touches (and the accelerometer for tilt) and turns them into the player's driving
// controls for the scheme chosen in the VehicleSettings:
//   touch buttons   gas, brake, left, right, handbrake, boost
//   tilt            the phone's sideways tilt steers; gas, brake, handbrake, boost buttons
//   steering wheel  an on-screen wheel turned with one finger; gas, brake, handbrake, boost
//   joystick        one stick for steering (x) and pedals (y); handbrake and boost buttons
// Areas are in screen fractions, origin bottom-left, as [x0, y0, x1, y1]; the wheel and the
// stick are a centre and a radius (a fraction of the screen height).
// A desktop without a touch screen neither shows nor reads them until a finger touches it
// (Services::touchScreen).
#include "platform/engine/engine.h"
#include "platform/vehicle/vehicle_settings.h"
#include "platform/engine/reflect.h"

#include <vector>

namespace vehicle {

struct ScreenRect {
    engine::Vec2 min{0}, max{0};
    bool contains(engine::Vec2 p) const { return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y; }
};

// What the player asks of the car this frame, from any source.
struct DriverControls {
    float vertical = 0;   // -1..1: forward throttle, backward brake then reverse
    float horizontal = 0; // -1..1 steering
    bool handbrake = false;
    bool boost = false;
};

class MobileControls : public engine::Component {
public:
    ScreenRect gasButton{{0.86f, 0.05f}, {0.98f, 0.30f}};
    ScreenRect brakeButton{{0.72f, 0.05f}, {0.84f, 0.22f}};
    ScreenRect leftButton{{0.02f, 0.05f}, {0.14f, 0.25f}};
    ScreenRect rightButton{{0.16f, 0.05f}, {0.28f, 0.25f}};
    ScreenRect handbrakeButton{{0.72f, 0.24f}, {0.84f, 0.40f}};
    ScreenRect boostButton{{0.86f, 0.32f}, {0.98f, 0.50f}};
    engine::Vec2 steeringWheelCenter{0.15f, 0.22f};
    float steeringWheelRadius = 0.18f;
    float steeringWheelMaxAngle = 270; // degrees of wheel turn for full lock
    float steeringWheelReturnRate = 720; // degrees per second back to centre when let go
    engine::Vec2 joystickCenter{0.15f, 0.22f};
    float joystickRadius = 0.15f;
    // The HUD's pictures of each scheme, in the scheme order (touch buttons, tilt, steering
    // wheel, joystick); under the mobile controller type only the chosen scheme's is shown.
    std::vector<engine::Ref<engine::SceneObject>> schemeViews;

    // ---- readings
    float steeringWheelAngle = 0; // degrees, clockwise positive
    engine::Vec2 joystickValue{0};

    // This frame's controls of the scheme in `settings` (computed once per frame).
    const DriverControls& controls();

    static void bind(engine::TypeBuilder<MobileControls>& t);
    void onEnable() override;
    void onDisable() override;
    void onUpdate() override { showSchemeViews(); }

private:
    void showSchemeViews();
    engine::Vec2 toScreen(engine::Vec2 pixels) const;
    bool pressed(const ScreenRect& area) const;
    void sampleSteeringWheel(float dt);
    void sampleJoystick();

    DriverControls current_;
    uint64_t sampledFrame_ = ~0ull;
    int wheelTouch_ = -1, stickTouch_ = -1;
    float wheelGrabAngle_ = 0; // finger angle around the centre at the last sample, degrees
};

// Keyboard and axes (in every scheme: "Vertical", "Horizontal", "space" for the handbrake,
// "left shift" for boost) plus, under the mobile controller type, the on-screen controls.
DriverControls readPlayerControls(engine::World& world);

} // namespace vehicle

namespace engine {
template <> struct Codec<vehicle::ScreenRect> {
    static constexpr ParamKind kind = ParamKind::Other;
    static std::string name() { return "screen rect"; }
    static Value read(const vehicle::ScreenRect& r) { return Value::of(Json::array({r.min.x, r.min.y, r.max.x, r.max.y})); }
    static void write(vehicle::ScreenRect& r, const Json& j, const RefResolver&) {
        float v[4];
        readFloats(j, v, 4, 4, "[x0, y0, x1, y1]");
        r.min = {v[0], v[1]};
        r.max = {v[2], v[3]};
    }
};
} // namespace engine
