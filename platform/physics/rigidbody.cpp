/*
 * Forwards script calls on a rigid body to its Bullet counterpart and falls back on cached or
 * object state when there is none. Nearly every method first asks body() for the simulation
 * record, so each call must cope with a null result. The velocity setters update the cache before
 * touching Bullet, and changes to the centre of mass only mark the body dirty. Forces and torques
 * go straight to Bullet, after conversion to the unit that each mode needs. The lookup at the end
 * finds which body moves a given object.
 */
#include "platform/physics/rigidbody.h"

#include "platform/physics/bt_convert.h"
#include "platform/physics/bullet_physics.h"
#include "platform/engine/reflect.h"

#include <cmath>
#include <stdexcept>

namespace engine {

using namespace physics_detail;

namespace {

// Throws before anything is stored or handed to Bullet, so a NaN or infinity leaves the body as it
// was.
void requireFinite(const Vec3& v, const char* what) {
    if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z))
        throw std::invalid_argument(std::string("Rigidbody.") + what + ": vector is not finite");
}

// World-space inertia applied to an angular acceleration.
btVector3 inertiaTimes(const btRigidBody& b, const btVector3& alpha) {
    // The inertia is diagonal only in the body's own axes, so the vector is rotated in, scaled per
    // axis and rotated back.
    const btMatrix3x3& r = b.getWorldTransform().getBasis();
    const btVector3 inv = b.getInvInertiaDiagLocal();
    const btVector3 local = r.transpose() * alpha;
    // Bullet keeps inverse inertia, hence the division: inverse 0.5 and acceleration 3 give torque
    // 6. An axis with inverse 0 cannot be turned and yields 0 instead of dividing by zero.
    const btVector3 scaled(inv.x() > 0 ? local.x() / inv.x() : 0, inv.y() > 0 ? local.y() / inv.y() : 0,
                           inv.z() > 0 ? local.z() / inv.z() : 0);
    return r * scaled;
}

} // namespace

// Null in a world without physics. The const_cast lets const getters reach bodyFor, which takes a
// mutable Rigidbody.
BodyRecord* Rigidbody::body() const {
    if (auto* physics = BulletPhysics::of(world())) return physics->bodyFor(const_cast<Rigidbody&>(*this));
    return nullptr;
}

void Rigidbody::onEnable() {
    if (auto* physics = BulletPhysics::of(world())) physics->rigidbodyEnabled(*this);
}

void Rigidbody::onDisable() {
    if (auto* physics = BulletPhysics::of(world())) physics->rigidbodyDisabled(*this);
}

void Rigidbody::ignoreCollisionsWith(Rigidbody* other) {
    // Holds one body at a time, so a second call replaces the first.
    ignored_ = other ? other->sharedSelf() : std::weak_ptr<Component>();
    ignoredRaw_ = other;
}

bool Rigidbody::ignoresCollisionsWith(const Rigidbody& other) const {
    // The raw pointer gives a cheap comparison; the weak pointer guards against a new Rigidbody
    // that happens to reuse a destroyed one's address.
    return ignoredRaw_ == &other && !ignored_.expired();
}

Vec3 Rigidbody::velocity() const {
    if (BodyRecord* b = body()) return toVec(b->body->getLinearVelocity());
    return velocity_;
}

void Rigidbody::setVelocity(const Vec3& v) {
    requireFinite(v, "velocity");
    // Cached even when no body exists, so velocity() can read it back. A kinematic body gets the
    // cached value only.
    velocity_ = v;
    if (BodyRecord* b = body(); b && !b->kinematic) {
        b->body->setLinearVelocity(toBt(v));
        b->body->activate();
    }
}

Vec3 Rigidbody::angularVelocity() const {
    if (BodyRecord* b = body()) return toVec(b->body->getAngularVelocity());
    return angularVelocity_;
}

void Rigidbody::setAngularVelocity(const Vec3& w) {
    requireFinite(w, "angularVelocity");
    angularVelocity_ = w;
    if (BodyRecord* b = body(); b && !b->kinematic) {
        b->body->setAngularVelocity(toBt(w));
        b->body->activate();
    }
}

Vec3 Rigidbody::position() const { return object().position(); }
Quat Rigidbody::rotation() const { return object().rotation(); }

Vec3 Rigidbody::centerOfMass() const {
    if (BodyRecord* b = body()) return b->com;
    return centerOfMass_;
}

void Rigidbody::setCenterOfMass(const Vec3& local) {
    requireFinite(local, "centerOfMass");
    customCenterOfMass_ = true;
    centerOfMass_ = local;
    // The new centre does not reach the Bullet body here; the body is only marked for an update.
    if (auto* physics = BulletPhysics::of(world())) physics->markBodyDirty(*this);
}

void Rigidbody::resetCenterOfMass() {
    customCenterOfMass_ = false;
    if (auto* physics = BulletPhysics::of(world())) physics->markBodyDirty(*this);
}

Vec3 Rigidbody::worldCenterOfMass() const {
    if (BodyRecord* b = body()) return toVec(b->body->getCenterOfMassPosition());
    return object().transformPoint(centerOfMass_);
}

Vec3 Rigidbody::getPointVelocity(const Vec3& worldPoint) const {
    requireFinite(worldPoint, "getPointVelocity");
    // Bullet expects the offset from the centre of mass in world axes, despite "Local" in the
    // method's name.
    if (BodyRecord* b = body()) return toVec(b->body->getVelocityInLocalPoint(toBt(worldPoint) - b->body->getCenterOfMassPosition()));
    // Velocity plus spin: turning at 2 rad/s about +Y, a point 3 m along +X gains 6 m/s along -Z.
    return velocity_ + glm::cross(angularVelocity_, worldPoint - object().position());
}

void Rigidbody::addForce(const Vec3& force, ForceMode mode) {
    // Acting through the centre of mass makes the lever arm zero, so the push adds no spin.
    addForceAtPosition(force, worldCenterOfMass(), mode);
}

void Rigidbody::addRelativeForce(const Vec3& f, ForceMode mode) { addForce(object().rotation() * f, mode); }

void Rigidbody::addForceAtPosition(const Vec3& force, const Vec3& worldPoint, ForceMode mode) {
    // Both vectors are checked before the body is looked up, so bad input throws even when the
    // force would be ignored.
    requireFinite(force, "addForce");
    requireFinite(worldPoint, "addForceAtPosition");
    BodyRecord* b = body();
    if (!b || b->kinematic) return; // forces do not move kinematic or switched-off bodies
    btRigidBody& rb = *b->body;
    const btVector3 f = toBt(force);
    const btVector3 at = toBt(worldPoint) - rb.getCenterOfMassPosition();
    // Bullet stores inverse mass. The mass-independent modes multiply by m to cancel Bullet's
    // later division: acceleration 3 on 4 kg becomes 12 N, which moves the body at 3 again.
    const float m = rb.getInvMass() > 0 ? 1.0f / rb.getInvMass() : 0.0f;
    switch (mode) {
    case ForceMode::Force: rb.applyForce(f, at); break;
    case ForceMode::Acceleration: rb.applyForce(f * m, at); break;
    case ForceMode::Impulse: rb.applyImpulse(f, at); break;
    case ForceMode::VelocityChange: rb.applyImpulse(f * m, at); break;
    default: throw std::invalid_argument("Rigidbody.addForce: unknown force mode " + std::to_string(int(mode)));
    }
    // Bullet does not move a sleeping body, so it has to be woken for the force to show.
    rb.activate();
}

void Rigidbody::addTorque(const Vec3& torque, ForceMode mode) {
    requireFinite(torque, "addTorque");
    BodyRecord* b = body();
    if (!b || b->kinematic) return;
    btRigidBody& rb = *b->body;
    const btVector3 t = toBt(torque);
    switch (mode) {
    case ForceMode::Force: rb.applyTorque(t); break;
    // Multiplying by the inertia cancels the inverse inertia that Bullet applies to a torque.
    case ForceMode::Acceleration: rb.applyTorque(inertiaTimes(rb, t)); break;
    case ForceMode::Impulse: rb.applyTorqueImpulse(t); break;
    // Sets the velocity directly, bypassing the torque calls that apply the angular factor, so it
    // is applied here; an axis with factor 0 gains no spin.
    case ForceMode::VelocityChange: rb.setAngularVelocity(rb.getAngularVelocity() + t * rb.getAngularFactor()); break;
    default: throw std::invalid_argument("Rigidbody.addTorque: unknown force mode " + std::to_string(int(mode)));
    }
    rb.activate();
}

void Rigidbody::addRelativeTorque(const Vec3& t, ForceMode mode) { addTorque(object().rotation() * t, mode); }

void Rigidbody::movePosition(const Vec3& p) {
    requireFinite(p, "movePosition");
    // A non-null body() implies that the world has physics, so the second lookup needs no check.
    // Null stands for the rotation, which is not being set.
    if (BodyRecord* b = body()) BulletPhysics::of(world())->placeBody(*b, &p, nullptr);
    else object().setPosition(p);
}

void Rigidbody::moveRotation(const Quat& q) {
    // A quaternion of near-zero length has no direction and could not be normalised into a
    // rotation.
    if (!std::isfinite(q.w) || !std::isfinite(q.x) || !std::isfinite(q.y) || !std::isfinite(q.z) || glm::length(q) < 1e-6f)
        throw std::invalid_argument("Rigidbody.moveRotation: rotation is not a finite, non-zero quaternion");
    if (BodyRecord* b = body()) BulletPhysics::of(world())->placeBody(*b, nullptr, &q);
    else object().setRotation(q);
}

bool Rigidbody::isSleeping() const {
    BodyRecord* b = body();
    return b && b->body->getActivationState() == ISLAND_SLEEPING;
}

void Rigidbody::sleep() {
    if (BodyRecord* b = body(); b && !b->kinematic) {
        // Velocities are cleared first so that the body does not resume its old motion when
        // something wakes it.
        b->body->setLinearVelocity(btVector3(0, 0, 0));
        b->body->setAngularVelocity(btVector3(0, 0, 0));
        b->body->setActivationState(ISLAND_SLEEPING);
    }
}

void Rigidbody::wakeUp() {
    // The true forces activation, since Bullet otherwise ignores the call for kinematic bodies.
    if (BodyRecord* b = body()) b->body->activate(true);
}

Rigidbody* findAttachedRigidbody(const SceneObject& from) {
    // Starts at the object itself, so the nearest body wins. A removed or disabled one is skipped
    // and the search continues upwards.
    for (const SceneObject* o = &from; o; o = o->parent())
        for (const auto& c : o->components())
            if (auto* rb = dynamic_cast<Rigidbody*>(c.get()); rb && !rb->removed() && rb->enabled()) return rb;
    return nullptr;
}

Rigidbody* AttachedBodyLookup::find(const SceneObject& from) const {
    const uint64_t now = from.world().structureVersion();
    // Only the version is compared, not the object, so each lookup must always be used with the
    // same object. A null answer is cached as well.
    if (now != structureVersion_) {
        body_ = findAttachedRigidbody(from);
        structureVersion_ = now;
    }
    return body_;
}

void Rigidbody::bind(TypeBuilder<Rigidbody>& t) {
    t.field("mass", &Rigidbody::mass)
        .field("drag", &Rigidbody::drag)
        .field("angularDrag", &Rigidbody::angularDrag)
        .field("useGravity", &Rigidbody::useGravity)
        .field("isKinematic", &Rigidbody::isKinematic)
        .field("constraints", &Rigidbody::constraints)
        .field("freezeRotation", &Rigidbody::freezeRotation)
        .method("setVelocity", &Rigidbody::setVelocity)
        .method("addForce", &Rigidbody::addForce)
        .method("wakeUp", &Rigidbody::wakeUp)
        .method("sleep", &Rigidbody::sleep);
}

} // namespace engine
