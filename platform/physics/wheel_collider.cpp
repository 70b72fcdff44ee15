/*
 * Holds the parts of a wheel that scripts, scene files and rendering touch: the tyre grip curve,
 * the ground hit and drawn pose, and the reading and writing of spring and friction settings as
 * JSON. Contact, compression and spin are only read here. Enabling or disabling a wheel passes it
 * to the physics system, if the world has one. JSON writes fill a copy and assign it last, so a
 * rejected setting changes nothing.
 */
#include "platform/physics/wheel_collider.h"

#include "platform/physics/bullet_physics.h"
#include "platform/physics/rigidbody.h"
#include "platform/engine/reflect.h"

#include <algorithm>
#include <cmath>

namespace engine {

float WheelFrictionCurve::evaluate(float slip) const {
    const float s = std::abs(slip);
    float grip;
    if (s <= extremumSlip) {
        // With extremumSlip 0 only a slip of 0 gets here, and the test avoids 0 / 0.
        grip = extremumSlip > 0 ? extremumValue * s / extremumSlip : extremumValue;
    } else if (s < asymptoteSlip) {
        // The divisor is positive here because s lies strictly between the two slips, even if a
        // curve has them equal.
        const float t = (s - extremumSlip) / (asymptoteSlip - extremumSlip);
        grip = extremumValue + (asymptoteValue - extremumValue) * t;
    } else {
        grip = asymptoteValue;
    }
    return grip * stiffness;
}

bool WheelCollider::getGroundHit(WheelHit& hit) const {
    // The last contact may be stale once the wheel is airborne, so it is not handed out.
    if (!grounded_) return false;
    hit = hit_;
    return true;
}

Rigidbody* WheelCollider::attachedRigidbody() const { return bodyLookup_.find(object()); }

void WheelCollider::getWorldPose(Vec3& position, Quat& rotation) const {
    const SceneObject& self = object();
    const Rigidbody* rb = attachedRigidbody();
    // Suspension moves along the car's up axis, not the wheel's own; a wheel without a body uses
    // its own.
    const Vec3 up = rb ? rb->object().up() : self.up();
    const float travel = std::max(suspensionDistance, 0.0f);
    // Lowers the wheel by the unused travel: 0.3 m of travel with 0.1 m compressed puts it 0.2 m
    // below the centre.
    position = self.transformPoint(center) - up * (travel - compression_);
    // Applied right to left: spin about the local axle, then the object's rotation, then steering
    // about the car's up axis. Reordering would tilt the axle as the wheel spins.
    rotation = glm::normalize(glm::angleAxis(glm::radians(steerAngle), up) * self.rotation() * glm::angleAxis(spinAngle_, kRight));
}

void WheelCollider::onEnable() {
    if (auto* physics = BulletPhysics::of(world())) physics->wheelEnabled(*this);
}

void WheelCollider::onDisable() {
    if (auto* physics = BulletPhysics::of(world())) physics->wheelDisabled(*this);
}

void WheelCollider::bind(TypeBuilder<WheelCollider>& t) {
    // Covers settings and driving inputs; results such as rpm and the ground hit are not
    // registered.
    t.field("center", &WheelCollider::center)
        .field("radius", &WheelCollider::radius)
        .field("mass", &WheelCollider::mass)
        .field("wheelDampingRate", &WheelCollider::wheelDampingRate)
        .field("suspensionDistance", &WheelCollider::suspensionDistance)
        .field("forceAppPointDistance", &WheelCollider::forceAppPointDistance)
        .field("suspensionSpring", &WheelCollider::suspensionSpring)
        .field("forwardFriction", &WheelCollider::forwardFriction)
        .field("sidewaysFriction", &WheelCollider::sidewaysFriction)
        .field("motorTorque", &WheelCollider::motorTorque)
        .field("brakeTorque", &WheelCollider::brakeTorque)
        .field("steerAngle", &WheelCollider::steerAngle);
}

// ---------------------------------------------------------------- settings as JSON

namespace {

void readNumber(const Json& j, const char* key, float& out, const char* what) {
    // A missing key keeps the current value, so {"damper": 3000} changes the damper alone.
    if (!j.contains(key)) return;
    if (!engine::isFloatNumber(j[key]))
        throw DataError(std::string(what) + "." + key + ": expected a number, got " + describeJson(j[key]));
    out = j[key].get<float>();
}

void requireObject(const Json& j, const char* what, std::initializer_list<const char*> keys) {
    if (!j.is_object()) throw DataError(std::string("expected ") + what + " as an object, got " + describeJson(j));
    // Unknown keys are errors, so a misspelt setting is reported instead of silently having no
    // effect.
    for (auto it = j.begin(); it != j.end(); ++it)
        if (std::none_of(keys.begin(), keys.end(), [&](const char* k) { return it.key() == k; }))
            throw DataError(std::string(what) + " has no setting \"" + it.key() + "\"");
}

} // namespace

Value Codec<JointSpring>::read(const JointSpring& s) {
    return Value::of(Json{{"spring", s.spring}, {"damper", s.damper}, {"targetPosition", s.targetPosition}});
}

void Codec<JointSpring>::write(JointSpring& s, const Json& j, const RefResolver&) {
    requireObject(j, "spring", {"spring", "damper", "targetPosition"});
    // Editing a copy keeps the spring intact if a later key throws.
    JointSpring next = s;
    readNumber(j, "spring", next.spring, "spring");
    readNumber(j, "damper", next.damper, "spring");
    readNumber(j, "targetPosition", next.targetPosition, "spring");
    s = next;
}

Value Codec<WheelFrictionCurve>::read(const WheelFrictionCurve& c) {
    return Value::of(Json{{"extremumSlip", c.extremumSlip}, {"extremumValue", c.extremumValue}, {"asymptoteSlip", c.asymptoteSlip},
                          {"asymptoteValue", c.asymptoteValue}, {"stiffness", c.stiffness}});
}

void Codec<WheelFrictionCurve>::write(WheelFrictionCurve& c, const Json& j, const RefResolver&) {
    requireObject(j, "friction curve", {"extremumSlip", "extremumValue", "asymptoteSlip", "asymptoteValue", "stiffness"});
    WheelFrictionCurve next = c;
    readNumber(j, "extremumSlip", next.extremumSlip, "friction curve");
    readNumber(j, "extremumValue", next.extremumValue, "friction curve");
    readNumber(j, "asymptoteSlip", next.asymptoteSlip, "friction curve");
    readNumber(j, "asymptoteValue", next.asymptoteValue, "friction curve");
    readNumber(j, "stiffness", next.stiffness, "friction curve");
    // Tests the merged curve, not just the incoming keys: {"asymptoteSlip": 0.1} fails on a curve
    // whose extremumSlip is still 0.2. The order matters to evaluate(), whose branches run from
    // the extremum to the asymptote.
    if (next.extremumSlip < 0 || next.asymptoteSlip < next.extremumSlip)
        throw DataError("friction curve needs 0 <= extremumSlip <= asymptoteSlip");
    c = next;
}

} // namespace engine
