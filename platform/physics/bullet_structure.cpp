// Which collider moves with which body, and the Bullet objects that follow from it.
#include "platform/physics/bt_convert.h"
#include "platform/physics/bullet_physics.h"
#include "platform/physics/object_pose.h"
#include "platform/physics/wheel_solver.h"

#include <algorithm>
#include <cmath>
#include <sstream>

namespace engine {

using namespace physics_detail;

namespace {

// Compares per axis with a 1e-5 tolerance, so 1 and 1.000005 match and rounding in a pose does not
// cause a rebuild. NaN matches nothing.
bool sameScale(const Vec3& a, const Vec3& b) { return glm::all(glm::lessThan(glm::abs(a - b), Vec3(1e-5f))); }

std::string describeNumber(float v) {
    std::ostringstream s;
    s << v;
    return s.str();
}

} // namespace

// The nearest registered Rigidbody wins, starting at the object itself and going up the parents;
// null means the collider is static.
BodyRecord* BulletPhysics::ownerFor(const SceneObject& o) const {
    for (const SceneObject* p = &o; p; p = p->parent())
        for (const auto& c : p->components())
            if (auto* rb = dynamic_cast<Rigidbody*>(c.get())) {
                // A Rigidbody that is not registered is passed over, and the search goes on to the
                // parents.
                auto it = bodyIds_.find(rb);
                if (it != bodyIds_.end()) return bodies_.at(it->second).get();
            }
    return nullptr;
}

// Reads the old owner and trigger flag, so callers must detach before they overwrite either.
void BulletPhysics::detach(ColliderRecord& r) {
    if (r.object) {
        // Needs the object's shape and transform, so it runs before the object is released.
        if (!r.owner) wakeBodiesOn(*r.object);
        removeStandalone(*r.object);
        r.object.reset();
    }
    // A solid has no object of its own; its shape leaves only when the old owner's compound is
    // rebuilt.
    if (r.owner && !r.trigger) r.owner->structureDirty = true;
    r.childIndex = -1;
    structureDirty_ = true;
}

void BulletPhysics::wakeBodiesOn(const btCollisionObject& gone) {
    // Bullet leaves a sleeping body floating where its support was taken away.
    btVector3 lo, hi, bodyLo, bodyHi;
    // Bounding boxes stand in for real contact, so a sleeping body that is merely close may wake
    // too.
    gone.getCollisionShape()->getAabb(gone.getWorldTransform(), lo, hi);
    for (BodyRecord* b : bodyOrder_) {
        if (!b->inWorld || b->kinematic || b->body->isActive()) continue;
        b->body->getAabb(bodyLo, bodyHi);
        if (TestAabbAgainstAabb2(lo, hi, bodyLo, bodyHi)) b->body->activate(true);
    }
}

void BulletPhysics::removeBodyFromWorld(BodyRecord& b) {
    // Lets rebuildBody call this for a new record, whose body is still null.
    if (!b.inWorld) return;
    dynamics_->removeRigidBody(b.body.get());
    b.inWorld = false;
}

// Everything changed since the last step, in one pass: shapes, poses, structure.
void BulletPhysics::prepare() {
    // The tests run from cheap to costly, and most of the work is only marking: flushStructure
    // does the rebuilding.
    for (ColliderRecord* r : colliderOrder_) {
        Collider& c = *r->collider;
        if (r->needsBuild) { structureDirty_ = true; continue; }
        if (c.signature() != r->signature) {
            r->needsBuild = true;
            // A solid's shape is rebuilt only inside rebuildBody, so its body has to be marked as
            // well.
            if (r->owner && !r->trigger) r->owner->structureDirty = true;
            structureDirty_ = true;
            continue;
        }
        const uint64_t seen = c.object().worldPoseVersion();
        if (seen == r->seenWorldPose) continue; // neither it nor a parent moved
        r->seenWorldPose = seen;
        // Standalone colliders are measured in the world, solids in their body's frame, so a solid
        // merely carried along by its body needs no rebuild.
        const SceneObject* frame = r->standalone() ? nullptr : &r->owner->object();
        const uint64_t stamp = poseStamp(c.object(), frame);
        if (stamp == r->poseStamp) continue;
        r->poseStamp = stamp;
        if (ownerFor(c.object()) != r->owner) { // moved under another body, or out from one
            structureDirty_ = true;
            continue;
        }
        const Pose pose = poseRelativeTo(c.object(), frame);
        // The scale is built into the shape, so a new scale needs a new shape, while a plain move
        // only needs a new transform.
        if (!sameScale(pose.scale, r->builtScale)) {
            r->needsBuild = true;
            if (r->owner && !r->trigger) r->owner->structureDirty = true;
            structureDirty_ = true;
        } else if (r->standalone()) {
            // buildCollider leaves no object when the collider yielded no shape.
            if (!r->object) continue;
            r->object->setWorldTransform(toBt(pose.position + pose.rotation * r->built.offset, pose.rotation));
            if (!r->owner) {
                // A moved static wakes so that sleeping bodies it now overlaps are seen.
                r->object->forceActivationState(ACTIVE_TAG);
                // Statics are outside the world's object list, so the step does not refresh their
                // bounding boxes.
                dynamics_->updateSingleAabb(r->object.get());
            }
        } else {
            r->owner->structureDirty = true; // a collider moved within its body
            structureDirty_ = true;
        }
    }
    for (BodyRecord* b : bodyOrder_) {
        const Rigidbody& rb = *b->rb;
        // Same form as rebuildBody stores, 0 for kinematic; otherwise every kinematic body would
        // look changed at each step.
        const float mass = rb.isKinematic ? 0 : rb.mass;
        if (rb.isKinematic != b->kinematic || mass != b->mass) {
            b->structureDirty = true;
            structureDirty_ = true;
        }
    }
    // Structure goes first, so that syncBodies works on bodies with their final shape and centre
    // of mass.
    flushStructure();
    syncBodies();
}

void BulletPhysics::flushStructure() {
    if (!structureDirty_) {
        bool any = false;
        // A body may be marked dirty while the system-wide flag is clear.
        for (const BodyRecord* b : bodyOrder_) any |= b->structureDirty;
        if (!any) return;
    }
    structureDirty_ = false;
    forgetContacts();

    // Ownership is settled for all colliders before anything is built, because the later passes
    // rely on owner and trigger being current.
    for (auto& [id, r] : colliders_) {
        BodyRecord* owner = ownerFor(r->collider->object());
        const bool trigger = r->collider->isTrigger;
        if (owner != r->owner || trigger != r->trigger) {
            detach(*r);
            r->owner = owner;
            r->trigger = trigger;
            r->needsBuild = true;
            // detach() marked the old owner, this marks the new one: a box moved from one body to
            // another rebuilds both.
            if (owner && !trigger) owner->structureDirty = true;
        }
    }
    structureDirty_ = false; // detach() above only repeats what this pass does

    for (auto& [id, b] : bodies_) {
        b->triggers.clear();
        b->wantedWheels.clear();
    }
    for (auto& [id, r] : colliders_)
        if (r->owner && r->trigger) r->owner->triggers.push_back(r.get());
    for (auto& [id, w] : wheels_) {
        BodyRecord* owner = ownerFor(w->object());
        if (owner) {
            owner->wantedWheels.push_back(w);
        } else if (!w->missingBodyReported_) {
            // Set once, so later structure passes do not repeat the message.
            w->missingBodyReported_ = true;
            world_->log().write("Physics: WheelCollider on \"" + w->object().name() + "\" has no Rigidbody on it or a parent; it does nothing");
        }
    }
    for (auto& [id, b] : bodies_) {
        // The comparison covers order as well as membership, so the same wheels in another order
        // also cause a rebuild.
        const std::vector<WheelCollider*> current = b->wheels ? b->wheels->wheels() : std::vector<WheelCollider*>{};
        if (current != b->wantedWheels) b->structureDirty = true;
    }

    // Only standalone colliders are built here; solids get their shapes in rebuildBody, scaled
    // relative to their body.
    for (auto& [id, r] : colliders_)
        if (r->needsBuild && r->standalone()) buildCollider(*r);
    for (auto& [id, b] : bodies_)
        if (b->structureDirty || !b->inWorld) rebuildBody(*b);
}

void BulletPhysics::buildCollider(ColliderRecord& r) {
    Collider& c = *r.collider;
    if (r.object) { // the world lets go of the old shape first
        removeStandalone(*r.object);
        r.object.reset();
    }
    const Pose pose = poseRelativeTo(c.object(), nullptr);
    r.built = buildShape(c, pose.scale, false);
    r.signature = c.signature();
    r.builtScale = pose.scale;
    r.poseStamp = poseStamp(c.object(), nullptr);
    // Cleared even if no shape results, so a bad collider is not rebuilt and logged again until
    // something about it changes.
    r.needsBuild = false;
    if (!r.built.problem.empty()) world_->log().write("Physics: " + r.built.problem + " on \"" + c.object().name() + "\"");
    if (!r.built.shape) return;

    r.object = std::make_unique<btCollisionObject>();
    r.object->setCollisionShape(r.built.shape.get());
    r.object->setWorldTransform(toBt(pose.position + pose.rotation * r.built.offset, pose.rotation));
    // Bullet keeps this raw address. Records are held by unique_ptr, so it stays valid while the
    // map changes.
    r.object->setUserPointer(&r);
    r.object->setUserIndex(kColliderObject);
    int flags = 0, group = 0;
    if (r.trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    // Only standalone colliders come here, so one with an owner must be a trigger.
    if (r.owner) {
        // A trigger riding on a body follows it each step.
        flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
        group = kBodyTrigger;
        // Kept awake so that the world refreshes its bounding box each step as it moves.
        r.object->forceActivationState(DISABLE_DEACTIVATION);
    } else {
        flags |= btCollisionObject::CF_STATIC_OBJECT;
        group = r.trigger ? kStaticTrigger : kStaticSolid;
        // Bullet skips pairs in which both objects are inactive, so a body asleep on a static
        // costs no contact work.
        r.object->forceActivationState(ISLAND_SLEEPING);
    }
    r.object->setCollisionFlags(flags);
    if (r.owner) {
        dynamics_->addCollisionObject(r.object.get(), group, groupMask(group));
        return;
    }
    // A static stands in the broadphase only, outside the world's object list: Bullet walks that
    // list several times a step (islands, activation, bounding boxes) and a static gains nothing
    // from it. Pairs, contacts, the solver and ray casts all reach it through the broadphase.
    btCollisionObject& o = *r.object;
    // Bullet's island pass tags only listed objects, so the "no island" tag is set by hand.
    o.setIslandTag(-1);
    btVector3 lo, hi;
    o.getCollisionShape()->getAabb(o.getWorldTransform(), lo, hi);
    o.setBroadphaseHandle(broadphase_->createProxy(lo, hi, o.getCollisionShape()->getShapeType(), &o, group, groupMask(group),
                                                   dispatcher_.get()));
}

void BulletPhysics::removeStandalone(btCollisionObject& o) {
    // The array index tells how the object was added: triggers on bodies through the world's list,
    // statics through a bare broadphase proxy.
    if (o.getWorldArrayIndex() >= 0) {
        dynamics_->removeCollisionObject(&o);
        return;
    }
    if (btBroadphaseProxy* proxy = o.getBroadphaseHandle()) {
        // Cached pairs refer to the proxy, so they must go before it is destroyed.
        broadphase_->getOverlappingPairCache()->cleanProxyFromPairs(proxy, dispatcher_.get());
        broadphase_->destroyProxy(proxy, dispatcher_.get());
        o.setBroadphaseHandle(nullptr);
    }
}

// Replaces the compound but keeps an existing btRigidBody, so its velocity survives the rebuild.
// The wheels and the record's stamps are brought up to date at the end.
void BulletPhysics::rebuildBody(BodyRecord& b) {
    Rigidbody& rb = *b.rb;
    SceneObject& obj = rb.object();
    removeBodyFromWorld(b);
    b.kinematic = rb.isKinematic;

    // Solid colliders become the children of one compound, in registration order.
    struct Child { ColliderRecord* r; btTransform local; };
    std::vector<Child> children;
    float volume = 0;
    Vec3 weighted{0};
    for (auto& [id, r] : colliders_) {
        if (r->owner != &b || r->trigger) continue;
        const Pose rel = poseRelativeTo(r->collider->object(), &obj);
        // An unchanged shape is reused and only placed anew in the compound.
        if (r->needsBuild || !sameScale(rel.scale, r->builtScale) || r->collider->signature() != r->signature) {
            r->built = buildShape(*r->collider, rel.scale, true);
            r->signature = r->collider->signature();
            r->builtScale = rel.scale;
            r->needsBuild = false;
            if (!r->built.problem.empty())
                world_->log().write("Physics: " + r->built.problem + " on \"" + r->collider->object().name() + "\"");
        }
        r->poseStamp = poseStamp(r->collider->object(), &obj);
        r->childIndex = -1;
        if (!r->built.shape) continue;
        const Vec3 at = rel.position + rel.rotation * r->built.offset;
        children.push_back({r.get(), toBt(at, rel.rotation)});
        volume += r->built.volume;
        weighted += at * r->built.volume;
    }
    // A custom centre wins; otherwise it is the volume-weighted mean. Volume 1 at x = 0 and volume
    // 3 at x = 4 give 12 / 4 = 3. Without volume it is the object's origin.
    b.com = rb.customCenterOfMass_ ? rb.centerOfMass_ : (volume > 0 ? weighted / volume : Vec3(0));

    auto compound = std::make_unique<btCompoundShape>(true, int(children.size()));
    b.solids.clear();
    // Bullet takes a body's origin as its centre of mass, so children shift the other way: with
    // the centre at 3, a child at 4 lands at 1.
    const btTransform shift(btQuaternion::getIdentity(), -toBt(b.com));
    for (Child& ch : children) {
        // Must equal the record's position in solids, since both follow compound child order.
        ch.r->childIndex = compound->getNumChildShapes();
        compound->addChildShape(shift * ch.local, ch.r->built.shape.get());
        b.solids.push_back(ch.r);
    }
    btCollisionShape* shape = compound.get();
    if (children.empty()) {
        if (!b.placeholder) b.placeholder = std::make_unique<btSphereShape>(0.05f);
        shape = b.placeholder.get();
    }

    float mass = rb.mass;
    // Written as a negation so that NaN fails too; isfinite catches infinity.
    if (!(mass > 0) || !std::isfinite(mass)) {
        if (!rb.isKinematic)
            world_->log().write("Physics: Rigidbody mass must be positive, got " + describeNumber(mass) + " on \"" + obj.name() + "\"; using 1");
        mass = 1;
    }
    btVector3 inertia(0, 0, 0);
    // The fallback is a solid sphere's 2/5 m r² with r = 0.5, so mass 2 gives 0.2 per axis.
    if (!children.empty()) compound->calculateLocalInertia(mass, inertia);
    else inertia = btVector3(1, 1, 1) * (0.1f * mass); // a half-metre ball

    const Pose pose = poseRelativeTo(obj, nullptr);
    const btTransform at = toBt(pose.position, pose.rotation) * b.objectToBody();
    if (!b.body) {
        btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, shape, inertia);
        b.body = std::make_unique<btRigidBody>(info);
        // The component's stored velocities seed only a newly created body.
        b.body->setLinearVelocity(toBt(rb.velocity_));
        b.body->setAngularVelocity(toBt(rb.angularVelocity_));
        b.body->setSleepingThresholds(0.1f, 0.1f);
        b.body->setUserPointer(&b);
        b.body->setUserIndex(kBodyObject);
    } else {
        b.body->setCollisionShape(shape);
    }
    b.compound = std::move(compound); // after the body lets go of the old one
    b.body->setWorldTransform(at);
    // Bullet derives kinematic velocity from the gap between these two transforms; setting both
    // avoids a false push.
    b.body->setInterpolationWorldTransform(at);
    // Both flags are set first and then cleared where they do not apply, so none lingers from an
    // earlier build.
    int flags = b.body->getCollisionFlags() | btRigidBody::CF_NO_CONTACT_RESPONSE | btCollisionObject::CF_KINEMATIC_OBJECT;
    if (!children.empty()) flags &= ~btRigidBody::CF_NO_CONTACT_RESPONSE;
    if (!rb.isKinematic) flags &= ~btCollisionObject::CF_KINEMATIC_OBJECT;
    b.body->setCollisionFlags(flags);
    // Otherwise addRigidBody would apply the world's gravity over the body's own useGravity
    // setting.
    b.body->setFlags(b.body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
    if (rb.isKinematic) {
        b.body->setMassProps(0, btVector3(0, 0, 0));
        b.body->setLinearVelocity(btVector3(0, 0, 0));
        b.body->setAngularVelocity(btVector3(0, 0, 0));
        b.body->forceActivationState(DISABLE_DEACTIVATION);
    } else {
        b.body->setMassProps(mass, inertia);
        b.body->forceActivationState(ACTIVE_TAG);
        b.body->setDeactivationTime(0);
    }
    // The world-space inertia depends on both rotation and mass properties, so it follows them.
    b.body->updateInertiaTensor();
    // Stores the mass as the component has it, not the substitute 1; a mass of 0 would otherwise
    // differ from it at every step.
    b.mass = rb.isKinematic ? 0 : rb.mass;
    // Values that stand for "not applied yet", so that applySettings sends these settings again.
    b.drag = b.angularDrag = -1;
    b.constraints = ~0u;
    b.useGravity = !rb.useGravity; // forces the settings to be applied below
    // Comes after setMassProps, because Bullet turns gravity into a force using the mass.
    applySettings(b, lastDt_);

    const int group = rb.isKinematic ? kKinematicSolid : kDynamicSolid;
    // An empty mask keeps the placeholder sphere from colliding with anything.
    dynamics_->addRigidBody(b.body.get(), group, children.empty() ? 0 : groupMask(group));
    b.inWorld = true;

    if (b.wantedWheels.empty()) {
        b.wheels.reset();
    } else {
        if (!b.wheels) b.wheels = std::make_unique<WheelSolver>(*this, b);
        b.wheels->setWheels(b.wantedWheels);
    }
    // Marks this pose as already placed, so syncBodies does not take it for a script's move.
    b.poseStamp = obj.worldPoseVersion();
    b.builtScale = pose.scale;
    b.structureDirty = false;
    rb.body_ = &b;
}

} // namespace engine
