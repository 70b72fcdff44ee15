#include "platform/physics/wheel_solver.h"

#include "platform/physics/bt_convert.h"
#include "platform/physics/bullet_physics.h"
#include "platform/physics/object_pose.h"
#include "platform/physics/ray_cast.h"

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
        m_flags |= btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest; // for shapes other than boxes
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

btVector3 velocityAt(const btRigidBody* b, const btVector3& worldPoint) {
    if (!b) return {0, 0, 0};
    return b->getVelocityInLocalPoint(worldPoint - b->getCenterOfMassPosition());
}

// Rolling resistance as a share of the load: a coasting car slows by about 0.15 m/s^2.
constexpr float kRollingResistance = 0.015f;
// Share of the depth past the bump stop that one step undoes.
constexpr float kBumpStopRecovery = 0.4f;
constexpr float kBumpStopMaxSpeed = 1.0f; // m/s: the fastest it pushes a wheel back out
constexpr float kStandableGround = 0.5f;  // cosine of the steepest ground a wheel stands on

// A step a wheel meets at speed: below kSmallestStep the tyre rolls over it unnoticed; above, it
// climbs when tyre and suspension can lift the wheel at the rate the step asks for, and is
// stopped by the step's face when they cannot (fast, and square on), or at any speed when the
// step is higher than the wheel's centre.
constexpr float kSmallestStep = 0.03f; // m
constexpr float kMaxClimbRate = 3.0f;  // m/s the wheel rises at most while it rolls up a step
// A tyre is a disc, not a ball: a face met further than this from the wheel's plane meets the
// body beside it (and is the body's collision), not the tyre.
constexpr float kTyreHalfWidth = 0.12f; // m

// Static boxes (kerbs, pavements, walls) whose bounds meet the wheels' paths of this step.
struct NearbyBoxes : btBroadphaseAabbCallback {
    const btCollisionObject *self, *ground; // the ground every wheel stands on is met by the rays
    std::vector<const btCollisionObject*>& found;
    NearbyBoxes(const btCollisionObject* s, const btCollisionObject* g, std::vector<const btCollisionObject*>& out)
        : self(s), ground(g), found(out) {}
    bool process(const btBroadphaseProxy* proxy) override {
        auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (o != self && o != ground && o->isStaticOrKinematicObject() && !(o->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE) &&
            o->getCollisionShape()->getShapeType() == BOX_SHAPE_PROXYTYPE)
            found.push_back(o);
        return true;
    }
};

btVector3 closestOnBox(const btVector3& half, const btVector3& p) {
    return {std::clamp(p.x(), -half.x(), half.x()), std::clamp(p.y(), -half.y(), half.y()), std::clamp(p.z(), -half.z(), half.z())};
}

// Where a line up from `point` on the box leaves it: a step's height is its top's, not the height
// at which the wheel first touches its face.
btVector3 topAbove(const btVector3& half, const btTransform& toBox, const btVector3& point, const btVector3& up) {
    const btVector3 p = toBox * point, u = toBox.getBasis() * up;
    btScalar reach = BT_LARGE_FLOAT;
    for (int i = 0; i < 3; ++i)
        if (std::abs(u[i]) > 1e-6f) reach = std::min(reach, ((u[i] > 0 ? half[i] : -half[i]) - p[i]) / u[i]);
    return point + up * std::max(btScalar(0), reach);
}

// Turns a wheel's spin towards zero by at most `budget` (angular impulse), spending it.
void applyBrake(float& angularVelocity, float inertia, float& budget) {
    const float stop = std::min(std::abs(angularVelocity) * inertia, budget);
    angularVelocity -= std::copysign(stop / inertia, angularVelocity);
    budget -= stop;
}

} // namespace

struct WheelSolver::Contact {
    Wheel* wheel;
    btRigidBody* ground; // null when the ground does not move
    btVector3 point, normal, forward, side, apply;
    float load;          // N
    float inertia, radius;
    float brakeLeft;     // angular impulse the brake may still spend this step
    float massLong, massLat;
    float impulseLong = 0, impulseLat = 0;
    float extension = 0, pastBumpStop = 0; // suspension state, m
    bool grips = true;
    const btCollisionObject* touched = nullptr;
    int touchedChild = -1;
};

// Springs and dampers of all grounded wheels, each from the body's motion at the start of the
// step, so that no wheel sees another's push first: wheels taken one after another load the
// first of a pair more, and a braking car pulled to one side.
void WheelSolver::pushUp(std::vector<Contact>& contacts, float dt) {
    btRigidBody& body = *body_.body;
    const btTransform& frame = body.getCenterOfMassTransform();
    const btVector3 origin = frame.getOrigin();
    const btVector3 up = frame.getBasis().getColumn(1);
    const float sharing = float(std::max<size_t>(contacts.size(), 1));
    for (Contact& c : contacts) {
        const WheelCollider& w = *c.wheel->w;
        const float travel = std::max(w.suspensionDistance, 0.0f);
        const btVector3 relative = body.getVelocityInLocalPoint(c.point - origin) - velocityAt(c.ground, c.point);
        // The suspension shortens at the speed the body closes on the ground along its normal,
        // seen down the suspension's axis. The body's speed along its own down axis would count
        // a pitched car's forward motion as compression, and damp it upwards.
        const float closing = -relative.dot(c.normal) / std::max(c.normal.dot(up), kStandableGround);
        const float denominator = body.computeImpulseDenominator(c.point, c.normal);
        const float spring = w.suspensionSpring.spring * (w.compression_ - w.suspensionSpring.targetPosition * travel);
        // The dampers together never do more than stop the suspension's motion.
        float damping = w.suspensionSpring.damper * closing * dt;
        const float stop = denominator > 0 ? std::abs(closing) / denominator / sharing : 0;
        damping = std::clamp(damping, -stop, stop);
        c.load = std::max(0.0f, spring * dt + damping); // an impulse until the end
    }
    for (Contact& c : contacts) {
        body.applyImpulse(c.normal * c.load, c.point - origin);
        if (c.ground) {
            c.ground->activate();
            c.ground->applyImpulse(-c.normal * c.load, c.point - c.ground->getCenterOfMassPosition());
        }
    }
    // Bottomed out: the bump stop takes whatever the spring cannot, and pushes the wheel back out
    // of any depth it sank past the stop, so a loaded car cannot creep down step by step onto its
    // body. Only out of ground the wheel stands on: the side of a kerb or a wall is no stop.
    for (Contact& c : contacts) {
        if (c.extension > 0 || c.normal.dot(up) <= kStandableGround) continue;
        const float denominator = body.computeImpulseDenominator(c.point, c.normal);
        if (denominator <= 0) continue;
        const btVector3 relative = body.getVelocityInLocalPoint(c.point - origin) - velocityAt(c.ground, c.point);
        const float separating = std::min(kBumpStopRecovery * c.pastBumpStop / dt, kBumpStopMaxSpeed);
        const float extra = std::max(0.0f, (separating - relative.dot(c.normal)) / denominator);
        if (extra <= 0) continue;
        body.applyImpulse(c.normal * extra, c.point - origin);
        if (c.ground) c.ground->applyImpulse(-c.normal * extra, c.point - c.ground->getCenterOfMassPosition());
        c.load += extra;
    }
    for (Contact& c : contacts) c.load /= dt;
}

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
        // The ray starts a wheel radius above the mount, so that a wheel pressed past its bump
        // stop (the mount below the tyre's top) still finds the ground it must push out of.
        const btVector3 mount = frame * wh.mount;
        wh.centre = mount + down * travel;
        wh.standsOn = nullptr;
        const btVector3 from = mount + up * radius;
        const btVector3 to = mount + down * (travel + radius);
        GroundRay ray(from, to, &body);
        castRay(world, from, to, ray);

        // Drive and spin damping act on the wheel whether or not it touches anything.
        w.angularVelocity_ += w.motorTorque * dt / inertia;
        w.angularVelocity_ -= w.angularVelocity_ * std::min(1.0f, w.wheelDampingRate * dt / inertia);

        if (!ray.hasHit()) {
            w.grounded_ = false;
            w.compression_ = 0;
            float brake = std::max(w.brakeTorque, 0.0f) * dt;
            applyBrake(w.angularVelocity_, inertia, brake);
            wh.forwardSlip = wh.sidewaysSlip = 0;
            continue;
        }
        const float distance = ray.m_closestHitFraction * (travel + 2 * radius) - radius; // from the mount
        const float extension = std::clamp(distance - radius, 0.0f, travel);
        const float pastBumpStop = std::max(0.0f, radius - distance);
        w.compression_ = travel - extension;
        w.grounded_ = true;
        wh.centre = mount + down * extension;
        wh.standsOn = ray.m_collisionObject;

        Contact c{};
        c.wheel = &wh;
        c.ground = const_cast<btRigidBody*>(btRigidBody::upcast(ray.m_collisionObject));
        if (c.ground && c.ground->getInvMass() == 0) c.ground = nullptr;
        c.point = ray.m_hitPointWorld;
        c.normal = ray.m_hitNormalWorld.safeNormalize();
        c.radius = radius;
        c.inertia = inertia;

        c.extension = extension;
        c.pastBumpStop = pastBumpStop;
        c.touched = ray.m_collisionObject;
        c.touchedChild = ray.childIndex;
        contacts.push_back(c);
    }

    if (movable) pushUp(contacts, dt);

    for (Contact& c : contacts) {
        WheelCollider& w = *c.wheel->w;
        WheelHit& hit = w.hit_;
        hit.point = toVec(c.point);
        hit.normal = toVec(c.normal);
        hit.force = c.load;
        ColliderRecord* ground = physics_.resolve(c.touched, c.touchedChild);
        hit.collider = ground ? ground->collider : nullptr;

        // Tyre frame on the ground plane, steered about the car's up axis.
        btVector3 rolling = (frame.getBasis() * c.wheel->forward).rotate(up, btRadians(w.steerAngle));
        rolling -= c.normal * rolling.dot(c.normal);
        c.grips = rolling.length2() >= 1e-8f; // a wheel on a wall has no grip direction
        if (!c.grips || !movable) continue;
        c.forward = rolling.normalized();
        c.side = c.normal.cross(c.forward);
        hit.forwardDir = toVec(c.forward);
        hit.sidewaysDir = toVec(c.side);
        c.apply = c.point + up * w.forceAppPointDistance;
        c.massLong = 1.0f / body.computeImpulseDenominator(c.apply, c.forward);
        c.massLat = 1.0f / body.computeImpulseDenominator(c.apply, c.side);
        c.brakeLeft = (std::max(w.brakeTorque, 0.0f) + kRollingResistance * c.load * c.radius) * dt;
    }
    contacts.erase(std::remove_if(contacts.begin(), contacts.end(), [&](const Contact& c) { return !c.grips || !movable; }),
                   contacts.end());

    solveGrip(contacts, dt);
    if (movable) stopAtSteps(world, dt);

    // Forward slip as it stands after the step: 0 rolling, above 0 spinning, -1 locked.
    for (Contact& c : contacts) {
        WheelCollider& w = *c.wheel->w;
        const btVector3 v = body.getVelocityInLocalPoint(c.point - frame.getOrigin()) - velocityAt(c.ground, c.point);
        const float along = v.dot(c.forward);
        c.wheel->forwardSlip = (w.angularVelocity_ * c.radius - along) / std::max(std::abs(along), 1.0f);
        w.hit_.forwardSlip = c.wheel->forwardSlip;
        w.hit_.sidewaysSlip = c.wheel->sidewaysSlip;
    }
    for (Wheel& wh : wheels_) {
        WheelCollider& w = *wh.w;
        w.rpm_ = w.angularVelocity_ * 60.0f / SIMD_2_PI;
        w.spinAngle_ = std::fmod(w.spinAngle_ + w.angularVelocity_ * dt, SIMD_2_PI);
    }
}

// The wheels are rays to the suspension, so by themselves they ride up any face they meet. Each
// wheel's path over this step is walked against the static boxes near it, as a sphere a little
// smaller than the wheel (so that the road it rolls on is never met), and a face the wheel cannot
// climb at its speed stops the wheel: the body takes an impulse at the wheel that leaves it just
// touching the face, along the face's level normal, so a kerb strike does not launch the car.
void WheelSolver::stopAtSteps(btCollisionWorld& world, float dt) {
    btRigidBody& body = *body_.body;
    const btVector3 origin = body.getCenterOfMassPosition();
    const btMatrix3x3& basis = body.getCenterOfMassTransform().getBasis();
    const btVector3 up = basis.getColumn(1);
    btVector3 low(BT_LARGE_FLOAT, BT_LARGE_FLOAT, BT_LARGE_FLOAT), high = -low;
    const btCollisionObject* ground = wheels_.front().standsOn; // what every wheel stands on, if one thing
    float travelled = 0;
    for (Wheel& wh : wheels_) {
        const float radius = std::max(wh.w->radius, 0.01f);
        const btVector3 v = body.getVelocityInLocalPoint(wh.centre - origin);
        wh.path = (v - up * v.dot(up)) * dt;
        travelled = std::max(travelled, wh.path.length2());
        const btVector3 pad(radius, radius, radius);
        btVector3 first = wh.centre, last = wh.centre;
        first.setMin(wh.centre + wh.path);
        last.setMax(wh.centre + wh.path);
        low.setMin(first - pad);
        high.setMax(last + pad);
        if (wh.standsOn != ground) ground = nullptr;
    }
    if (travelled < 1e-6f) return; // standing still: nothing to run into
    nearbyBoxes_.clear();
    NearbyBoxes nearby(&body, ground, nearbyBoxes_);
    world.getBroadphase()->aabbTest(low, high, nearby);
    if (nearbyBoxes_.empty()) return;

    // Every stop is worked out from the body's motion at the start of the step and shares the
    // work with the others: taken one after another, the first wheel of a square hit would take
    // it all at its side of the car and spin the car round.
    stops_.clear();
    for (const Wheel& wh : wheels_) {
        const float radius = std::max(wh.w->radius, 0.01f);
        const float inner = radius - kSmallestStep;
        if (inner <= 0) continue;
        // Samples half the inner radius apart, so that no step is passed over between them.
        const int samples = 1 + int(wh.path.length() / (0.5f * inner));
        const btVector3 bottom = wh.centre - up * radius;
        const btVector3 axle = up.cross((basis * wh.forward).rotate(up, btRadians(wh.w->steerAngle))).safeNormalize();
        for (const btCollisionObject* box : nearbyBoxes_) {
            if (box == wh.standsOn) continue;
            const btTransform& at = box->getWorldTransform();
            const btTransform toBox = at.inverse();
            const btVector3 half = static_cast<const btBoxShape*>(box->getCollisionShape())->getHalfExtentsWithMargin();
            for (int s = 0; s <= samples; ++s) {
                const btVector3 p = wh.centre + wh.path * (float(s) / float(samples));
                const btVector3 touch = at * closestOnBox(half, toBox * p);
                if ((p - touch).length2() >= inner * inner || std::abs((touch - p).dot(axle)) > kTyreHalfWidth) continue;
                const float step = (topAbove(half, toBox, touch, up) - bottom).dot(up);
                btVector3 level = touch - p; // towards the face, level with the wheel
                level -= up * level.dot(up);
                if (step <= kSmallestStep || level.length2() < 1e-8f) break; // ground under the wheel
                const btVector3 normal = -level.normalized();
                // The face pushes the tyre, and the tyre the body through its hub.
                const btVector3 hub = wh.centre + level;
                const float closing = -body.getVelocityInLocalPoint(hub - origin).dot(normal);
                if (closing <= 0) break;
                if (step < radius) {
                    const float reach = std::sqrt(radius * radius - (radius - step) * (radius - step));
                    if (closing * step / reach <= kMaxClimbRate) break; // it climbs
                }
                // What is left between the wheel and the face may close this step; a wheel
                // already in it is pushed out as the bump stop pushes out of the ground.
                const btVector3 now = at * closestOnBox(half, toBox * wh.centre);
                const float gap = (wh.centre - now).length() - inner;
                const float allowed = gap >= 0 ? gap / dt : -std::min(kBumpStopRecovery * -gap / dt, kBumpStopMaxSpeed);
                const float denominator = body.computeImpulseDenominator(hub, normal);
                if (denominator > 0 && closing > allowed) stops_.push_back({hub - origin, normal * ((closing - allowed) / denominator)});
                break;
            }
        }
    }
    const float sharing = float(stops_.size());
    for (const Stop& stop : stops_) body.applyImpulse(stop.impulse / sharing, stop.at);
}

// Tyre forces from the friction curves. Sideways the tyre is compliant: its force follows the
// curve of its slip angle, so that four wheels never fight over one body. Forward, a rolling
// wheel grips up to the curve's peak (less what cornering uses) and matches the ground at once;
// past the peak it spins or locks, and then the forward and sideways slips, each measured against
// its curve's extremum, form one slip vector that the tyre pushes against with the grip its
// curves give there, so a locked or spinning wheel loses most of its cornering grip. All wheels
// see the velocities at the start of the step, and no impulse does more than undo its share of
// the slip that caused it, which keeps stiff tyres stable at walking pace.
void WheelSolver::solveGrip(std::vector<Contact>& contacts, float dt) {
    btRigidBody& body = *body_.body;
    const btVector3 origin = body.getCenterOfMassPosition();
    const float sharing = float(std::max<size_t>(contacts.size(), 1));
    for (Contact& c : contacts) {
        WheelCollider& w = *c.wheel->w;
        applyBrake(w.angularVelocity_, c.inertia, c.brakeLeft);
        const btVector3 v = body.getVelocityInLocalPoint(c.apply - origin) - velocityAt(c.ground, c.apply);
        const float along = v.dot(c.forward), across = v.dot(c.side);
        const float speed = std::sqrt(along * along + across * across);
        const float slipSpeed = w.angularVelocity_ * c.radius - along;
        const float forwardSlip = slipSpeed / std::max(std::abs(along), 1.0f);
        const float sidewaysSlip = across / std::max(speed, 1.0f);
        c.wheel->sidewaysSlip = sidewaysSlip;

        const WheelFrictionCurve& fx = w.forwardFriction;
        const WheelFrictionCurve& fy = w.sidewaysFriction;
        const float extX = std::max(fx.extremumSlip, 1e-3f), extY = std::max(fy.extremumSlip, 1e-3f);
        const float peakX = fx.evaluate(extX) * c.load * dt, peakY = fy.evaluate(extY) * c.load * dt;
        // A wheel held by its brake does not turn, so the whole impulse goes into the car.
        const bool held = w.angularVelocity_ == 0 && c.brakeLeft > 0;
        const float capX = std::abs(slipSpeed) / ((held ? 0.0f : c.radius * c.radius / c.inertia) + sharing / c.massLong);
        const float capY = std::abs(across) * c.massLat / sharing;

        float jx, jy;
        if (std::abs(c.wheel->forwardSlip) <= extX) {
            jy = -std::copysign(fy.evaluate(sidewaysSlip) * c.load * dt, sidewaysSlip);
            const float used = peakY > 0 ? std::min(1.0f, std::abs(jy) / peakY) : 1.0f;
            const float budget = peakX * std::sqrt(1.0f - used * used);
            jx = std::copysign(std::min(capX, budget), slipSpeed);
        } else {
            const float sx = forwardSlip / extX, sy = sidewaysSlip / extY;
            const float rho = std::max(std::sqrt(sx * sx + sy * sy), 1e-6f);
            jx = c.load * fx.evaluate(rho * extX) * (sx / rho) * dt;
            jy = -c.load * fy.evaluate(rho * extY) * (sy / rho) * dt;
        }
        c.impulseLong = std::clamp(jx, -capX, capX);
        c.impulseLat = std::clamp(jy, -capY, capY);
    }
    for (Contact& c : contacts) {
        WheelCollider& w = *c.wheel->w;
        const btVector3 impulse = c.forward * c.impulseLong + c.side * c.impulseLat;
        body.applyImpulse(impulse, c.apply - origin);
        if (c.ground) c.ground->applyImpulse(-impulse, c.apply - c.ground->getCenterOfMassPosition());
        // The ground pushes the tyre's bottom forward, which spins the wheel backwards.
        w.angularVelocity_ -= c.impulseLong * c.radius / c.inertia;
        // What the brake did not spend against the motor it spends against the road.
        applyBrake(w.angularVelocity_, c.inertia, c.brakeLeft);
    }
}

} // namespace engine
