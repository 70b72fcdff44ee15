#pragma once
// WheelCollider: one wheel of a car, on a child object of the car's Rigidbody. Each physics step
// the wheel casts a ray down its suspension travel, pushes the body up with a spring and damper,
// and grips the ground through a slip-based tyre model. A car controller only sets
// motorTorque, brakeTorque and steerAngle and reads back rpm, the ground hit and the wheel pose.
//
// Geometry: the object's position (plus `center`, in the object's local space) is the wheel's
// centre with the suspension fully compressed; fully extended it sits `suspensionDistance`
// lower along the car's down axis. The wheel rolls forward along the object's +Z (steered by
// steerAngle about the car's up axis) and its axle is the object's +X.
#include "platform/engine/engine.h"
#include "platform/engine/reflect.h"
#include "platform/physics/rigidbody.h"

#include <cstdint>

namespace engine {

class Collider;
class Rigidbody;

// Grip as a function of slip: rises linearly from (0, 0) to the extremum, falls to the
// asymptote, then stays flat. The result multiplies the wheel's load; stiffness scales it all
// (a handbrake typically drops the rear wheels' sideways stiffness).
//
// Slip units: forward slip is (wheel surface speed - ground speed) / max(|ground speed|, 1 m/s);
// sideways slip is the sine of the slip angle, lateral contact speed / max(contact speed, 1 m/s).
// Both are signed and lie in about [-1, 1] (forward slip can exceed 1 when a wheel spins up).
struct WheelFrictionCurve {
    float extremumSlip = 0.2f;
    float extremumValue = 1.0f;
    float asymptoteSlip = 0.5f;
    float asymptoteValue = 0.75f;
    float stiffness = 1.0f;

    // Grip coefficient for a slip of either sign, stiffness included.
    float evaluate(float slip) const;
};

// Suspension spring. Force along the car's up axis = spring * (compression - targetPosition *
// suspensionDistance) + damper * compression speed, never pulling the wheel down.
// targetPosition: 0 = the spring is relaxed at full extension, 1 = at full compression.
struct JointSpring {
    float spring = 35000.0f;   // N/m
    float damper = 4500.0f;    // N*s/m
    float targetPosition = 0.0f;
};

struct WheelHit {
    Vec3 point{0};         // contact point on the ground
    Vec3 normal{0, 1, 0};  // ground normal at the contact
    Vec3 forwardDir{0, 0, 1};  // rolling direction on the ground plane
    Vec3 sidewaysDir{1, 0, 0}; // axle direction on the ground plane
    float force = 0;       // suspension force in N
    float forwardSlip = 0;
    float sidewaysSlip = 0;
    Collider* collider = nullptr; // the ground touched
};

class WheelCollider : public Component {
public:
    // ---- settings (scene fields)
    Vec3 center{0};
    float radius = 0.35f;
    float mass = 20.0f;              // wheel mass in kg, for spin inertia
    float wheelDampingRate = 0.25f;  // spin damping when the wheel is free
    float suspensionDistance = 0.3f; // travel in m
    float forceAppPointDistance = 0; // tyre forces act this far above the contact (m), less body roll
    JointSpring suspensionSpring;
    WheelFrictionCurve forwardFriction{0.4f, 1.0f, 0.8f, 0.5f, 1.0f};
    WheelFrictionCurve sidewaysFriction{0.2f, 1.0f, 0.5f, 0.75f, 1.0f};

    // ---- driving input, set by the car controller every step
    float motorTorque = 0;  // N*m, positive drives forward
    float brakeTorque = 0;  // N*m, >= 0
    float steerAngle = 0;   // degrees, positive turns right (about the car's up axis)

    // ---- state
    float rpm() const { return rpm_; }
    bool isGrounded() const { return grounded_; }
    // False (and `hit` untouched) when the wheel is in the air.
    bool getGroundHit(WheelHit& hit) const;
    // Where a wheel model should be drawn: suspension, steering and spin included.
    void getWorldPose(Vec3& position, Quat& rotation) const;
    // The share of the body's weight this wheel carries (kg), useful for anti-roll bars.
    float sprungMass() const { return sprungMass_; }
    // The car's Rigidbody, or null if the wheel has none above it.
    Rigidbody* attachedRigidbody() const;

    static void bind(TypeBuilder<WheelCollider>& t);

    void onEnable() override;
    void onDisable() override;

private:
    friend class WheelSolver;
    friend class BulletPhysics;
    float rpm_ = 0;
    bool grounded_ = false;
    WheelHit hit_;
    float compression_ = 0;     // m, 0 = fully extended
    float spinAngle_ = 0;       // radians, for the drawn pose
    float angularVelocity_ = 0; // rad/s about the axle
    float sprungMass_ = 0;
    uint64_t solverToken_ = 0;  // registration in the physics world, 0 = none
    bool missingBodyReported_ = false;
    AttachedBodyLookup bodyLookup_;
};

// Wheel settings travel as JSON objects with the field names above, e.g.
// {"spring": 35000, "damper": 4500, "targetPosition": 0.5}.
template <> struct Codec<JointSpring> {
    static constexpr ParamKind kind = ParamKind::Other;
    static std::string name() { return "spring"; }
    static Value read(const JointSpring& s);
    static void write(JointSpring& s, const Json& j, const RefResolver&);
};
template <> struct Codec<WheelFrictionCurve> {
    static constexpr ParamKind kind = ParamKind::Other;
    static std::string name() { return "friction curve"; }
    static Value read(const WheelFrictionCurve& c);
    static void write(WheelFrictionCurve& c, const Json& j, const RefResolver&);
};

} // namespace engine
