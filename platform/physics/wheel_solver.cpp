#include "platform/physics/wheel_solver.h"

#include "platform/physics/bt_convert.h"
#include "platform/physics/bullet_physics.h"
#include "platform/physics/object_pose.h"

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include <algorithm>
#include <cmath>

namespace engine {

using namespace physics_detail;

namespace {

// The ground under a wheel: anything solid except the car itself.
struct GroundRay : btCollisionWorld::ClosestRayResultCallback {
    const btCollisionObject* self;
    int childIndex = -1;
    GroundRay(const btVector3& from, const btVector3& to, const btCollisionObject* s)
        : ClosestRayResultCallback(from, to), self(s) {
        // The default convex cast loses centimetres against large boxes such as a city's ground.
        m_flags |= btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
    }
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        return o != self && !(o->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE);
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        childIndex = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        return ClosestRayResultCallback::addSingleResult(r, normalInWorldSpace);
    }
};

// Grip available to a tyre: the curve's peak while it holds, falling off once it slides.
float gripLimit(const WheelFrictionCurve& c, float previousSlip) {
    return std::max(0.0f, c.evaluate(std::max(std::abs(previousSlip), c.extremumSlip)));
}

btVector3 velocityAt(const btRigidBody* b, const btVector3& worldPoint) {
    if (!b) return {0, 0, 0};
    return b->getVelocityInLocalPoint(worldPoint - b->getCenterOfMassPosition());
}

constexpr int kGripPasses = 8;
// Rolling resistance as a share of the load: a coasting car slows by about 0.15 m/s^2.
constexpr float kRollingResistance = 0.015f;

} // namespace

struct WheelSolver::Contact {
    Wheel* wheel;
    btRigidBody* ground; // null or not dynamic: the ground does not move
    btVector3 point, normal, forward, side, apply;
    float load;          // N
    float inertia, radius;
    float maxLong, maxLat, maxBrake; // impulse limits this step
    float accLong = 0, accLat = 0, accBrake = 0;
    float massLong, massLat;
};

void WheelSolver::setWheels(std::vector<WheelCollider*> wheels) {
    order_ = std::move(wheels);
    std::vector<Wheel> next;
    for (WheelCollider* w : order_) {
        auto old = std::find_if(wheels_.begin(), wheels_.end(), [&](const Wheel& x) { return x.w == w; });
        next.push_back(old != wheels_.end() ? *old : Wheel{w});
    }
    wheels_ = std::move(next);
    refreshMounts();
}

void WheelSolver::refreshMounts() {
    const SceneObject& car = body_.object();
    for (Wheel& wh : wheels_) {
        const Pose rel = poseRelativeTo(wh.w->object(), &car);
        wh.mount = toBt(rel.transformPoint(wh.w->center) - body_.com);
        wh.forward = toBt(rel.rotation * kForward);
    }
}

void WheelSolver::update(btCollisionWorld& world, float dt) {
    btRigidBody& body = *body_.body;
    if (wheels_.empty() || dt <= 0) return;
    bool driven = false;
    for (const Wheel& wh : wheels_) driven |= wh.w->motorTorque != 0;
    if (!body.isActive()) {
        if (!driven) return; // a parked car stays asleep
        body.activate();
    }
    const bool movable = body.getInvMass() > 0;
    const btTransform& frame = body.getCenterOfMassTransform();
    const btVector3 up = frame.getBasis().getColumn(1);
    const btVector3 down = -up;

    std::vector<Contact> contacts;
    contacts.reserve(wheels_.size());
    for (Wheel& wh : wheels_) {
        WheelCollider& w = *wh.w;
        const float radius = std::max(w.radius, 0.01f);
        const float travel = std::max(w.suspensionDistance, 0.0f);
        const float inertia = std::max(0.5f * std::max(w.mass, 0.1f) * radius * radius, 0.01f);
        const btVector3 from = frame * wh.mount;
        const btVector3 to = from + down * (travel + radius);
        GroundRay ray(from, to, &body);
        world.rayTest(from, to, ray);

        // Drive and spin damping act on the wheel whether or not it touches anything.
        w.angularVelocity_ += w.motorTorque * dt / inertia;
        w.angularVelocity_ -= w.angularVelocity_ * std::min(1.0f, w.wheelDampingRate * dt / inertia);

        if (!ray.hasHit()) {
            w.grounded_ = false;
            w.compression_ = 0;
            const float brake = std::max(w.brakeTorque, 0.0f) * dt / inertia;
            w.angularVelocity_ = std::abs(w.angularVelocity_) <= brake ? 0 : w.angularVelocity_ - std::copysign(brake, w.angularVelocity_);
            wh.forwardSlip = wh.sidewaysSlip = 0;
            continue;
        }
        const float distance = ray.m_closestHitFraction * (travel + radius);
        const float extension = std::clamp(distance - radius, 0.0f, travel);
        w.compression_ = travel - extension;
        w.grounded_ = true;

        Contact c{};
        c.wheel = &wh;
        c.ground = const_cast<btRigidBody*>(btRigidBody::upcast(ray.m_collisionObject));
        if (c.ground && c.ground->getInvMass() == 0) c.ground = nullptr;
        c.point = ray.m_hitPointWorld;
        c.normal = ray.m_hitNormalWorld.safeNormalize();
        c.radius = radius;
        c.inertia = inertia;

        // Suspension: spring towards its rest point plus damping, never pulling down.
        float impulse = 0;
        if (movable) {
            const btVector3 relative = body.getVelocityInLocalPoint(c.point - frame.getOrigin()) - velocityAt(c.ground, c.point);
            const float closing = relative.dot(down);
            const float denominator = body.computeImpulseDenominator(c.point, c.normal);
            const float spring = w.suspensionSpring.spring * (w.compression_ - w.suspensionSpring.targetPosition * travel);
            // The damper never does more than stop the suspension's motion.
            float damping = w.suspensionSpring.damper * closing * dt;
            const float stop = denominator > 0 ? std::abs(closing) / denominator : 0;
            damping = std::clamp(damping, -stop, stop);
            impulse = std::max(0.0f, spring * dt + damping);
            // Bottomed out: the bump stop takes whatever the spring cannot.
            if (extension <= 0 && denominator > 0) impulse = std::max(impulse, -relative.dot(c.normal) / denominator);
            body.applyImpulse(c.normal * impulse, c.point - frame.getOrigin());
            if (c.ground) {
                c.ground->activate();
                c.ground->applyImpulse(-c.normal * impulse, c.point - c.ground->getCenterOfMassPosition());
            }
        }
        c.load = impulse / dt;

        WheelHit& hit = w.hit_;
        hit.point = toVec(c.point);
        hit.normal = toVec(c.normal);
        hit.force = c.load;
        ColliderRecord* ground = physics_.resolve(ray.m_collisionObject, ray.childIndex);
        hit.collider = ground ? ground->collider : nullptr;

        // Tyre frame on the ground plane, steered about the car's up axis.
        btVector3 rolling = (frame.getBasis() * wh.forward).rotate(up, btRadians(w.steerAngle));
        rolling -= c.normal * rolling.dot(c.normal);
        if (rolling.length2() < 1e-8f) continue; // a wheel on a wall has no grip direction
        c.forward = rolling.normalized();
        c.side = c.normal.cross(c.forward);
        hit.forwardDir = toVec(c.forward);
        hit.sidewaysDir = toVec(c.side);
        c.apply = c.point + up * w.forceAppPointDistance;
        if (!movable) continue;
        c.massLong = 1.0f / body.computeImpulseDenominator(c.apply, c.forward);
        c.massLat = 1.0f / body.computeImpulseDenominator(c.apply, c.side);
        c.maxLong = gripLimit(w.forwardFriction, wh.forwardSlip) * c.load * dt;
        c.maxLat = gripLimit(w.sidewaysFriction, wh.sidewaysSlip) * c.load * dt;
        c.maxBrake = (std::max(w.brakeTorque, 0.0f) + kRollingResistance * c.load * radius) * dt;
        contacts.push_back(c);
    }

    solveGrip(contacts);

    for (Contact& c : contacts) {
        WheelCollider& w = *c.wheel->w;
        const btVector3 v = body.getVelocityInLocalPoint(c.point - frame.getOrigin()) - velocityAt(c.ground, c.point);
        const float along = v.dot(c.forward), across = v.dot(c.side);
        const float speed = std::sqrt(along * along + across * across);
        c.wheel->forwardSlip = (w.angularVelocity_ * c.radius - along) / std::max(std::abs(along), 1.0f);
        c.wheel->sidewaysSlip = across / std::max(speed, 1.0f);
        w.hit_.forwardSlip = c.wheel->forwardSlip;
        w.hit_.sidewaysSlip = c.wheel->sidewaysSlip;
    }
    for (Wheel& wh : wheels_) {
        WheelCollider& w = *wh.w;
        w.rpm_ = w.angularVelocity_ * 60.0f / SIMD_2_PI;
        w.spinAngle_ = std::fmod(w.spinAngle_ + w.angularVelocity_ * dt, SIMD_2_PI);
    }
}

void WheelSolver::solveGrip(std::vector<Contact>& contacts) {
    btRigidBody& body = *body_.body;
    const btVector3 origin = body.getCenterOfMassPosition();
    auto relativeAt = [&](const Contact& c) {
        return body.getVelocityInLocalPoint(c.apply - origin) - velocityAt(c.ground, c.apply);
    };
    // Grip is shared between driving and cornering: the two impulses stay inside an ellipse.
    auto setTyre = [&](Contact& c, float along, float across) {
        if (c.maxLong <= 0 || c.maxLat <= 0) {
            along = across = 0;
        } else {
            const float e = (along / c.maxLong) * (along / c.maxLong) + (across / c.maxLat) * (across / c.maxLat);
            if (e > 1) {
                const float s = 1.0f / std::sqrt(e);
                along *= s;
                across *= s;
            }
        }
        const float dAlong = along - c.accLong, dAcross = across - c.accLat;
        c.accLong = along;
        c.accLat = across;
        const btVector3 impulse = c.forward * dAlong + c.side * dAcross;
        body.applyImpulse(impulse, c.apply - origin);
        if (c.ground) c.ground->applyImpulse(-impulse, c.apply - c.ground->getCenterOfMassPosition());
        // The ground pushes the tyre's bottom forward, which spins the wheel backwards.
        WheelCollider& w = *c.wheel->w;
        w.angularVelocity_ -= dAlong * c.radius / c.inertia;
    };
    for (int pass = 0; pass < kGripPasses; ++pass) {
        for (Contact& c : contacts) {
            WheelCollider& w = *c.wheel->w;
            if (c.maxBrake > 0) {
                const float next = std::clamp(c.accBrake - w.angularVelocity_ * c.inertia, -c.maxBrake, c.maxBrake);
                w.angularVelocity_ += (next - c.accBrake) / c.inertia;
                c.accBrake = next;
            }
            // Rolling (the tyre's surface meets the ground speed) and cornering (no sideways
            // sliding) are solved together. Within the grip ellipse the tyre holds; beyond it the
            // tyre slides and pushes with all its grip against the direction of the slide.
            const btVector3 v = relativeAt(c);
            const float slipAlong = w.angularVelocity_ * c.radius - v.dot(c.forward);
            const float slipAcross = -v.dot(c.side);
            const float along = c.accLong + slipAlong / (c.radius * c.radius / c.inertia + 1.0f / c.massLong);
            const float across = c.accLat + slipAcross * c.massLat;
            const float reach = c.maxLong > 0 && c.maxLat > 0
                                    ? (along / c.maxLong) * (along / c.maxLong) + (across / c.maxLat) * (across / c.maxLat)
                                    : 2.0f;
            const float slide = std::sqrt(slipAlong * slipAlong + slipAcross * slipAcross);
            if (reach <= 1) setTyre(c, along, across);
            else if (slide > 1e-6f) setTyre(c, c.maxLong * slipAlong / slide, c.maxLat * slipAcross / slide);
            else setTyre(c, along, across);
        }
    }
}

} // namespace engine
