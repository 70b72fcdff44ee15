// Poses and settings travelling between scene objects and Bullet bodies around each step.
#include "platform/physics/bt_convert.h"
#include "platform/physics/bullet_physics.h"
#include "platform/physics/object_pose.h"
#include "platform/physics/wheel_solver.h"

#include <cmath>

namespace engine {

using namespace physics_detail;

namespace {

// Bullet damps as v *= (1 - d)^dt; the game's drag means v *= 1 / (1 + drag * dt).
float bulletDamping(float drag, float dt) {
    // Zero, negative and NaN drag all mean no damping.
    if (!(drag > 0)) return 0;
    // With drag 1 and dt 0.02, 1.02^-50 is about 0.37, so d is about 0.63; over one step that
    // scales velocity by 1 / 1.02.
    return std::clamp(1.0f - std::pow(1.0f + drag * dt, -1.0f / dt), 0.0f, 1.0f);
}

// The object's own pose; callers multiply by objectToBody() to reach the centre of mass.
btTransform objectTransform(const SceneObject& o) {
    const Pose p = poseRelativeTo(o, nullptr);
    return toBt(p.position, p.rotation);
}

} // namespace

void BulletPhysics::applySettings(BodyRecord& b, float dt) {
    const Rigidbody& rb = *b.rb;
    btRigidBody& body = *b.body;
    if (rb.drag != b.drag || rb.angularDrag != b.angularDrag) {
        b.drag = rb.drag;
        b.angularDrag = rb.angularDrag;
        body.setDamping(bulletDamping(rb.drag, dt), bulletDamping(rb.angularDrag, dt));
    }
    if (rb.useGravity != b.useGravity) {
        b.useGravity = rb.useGravity;
        // Set per body because rebuildBody turns world gravity off for it.
        body.setGravity(rb.useGravity ? dynamics_->getGravity() : btVector3(0, 0, 0));
        body.activate();
    }
    const uint32_t frozen = rb.constraints | (rb.freezeRotation ? uint32_t(FreezeRotation) : 0u);
    if (frozen != b.constraints) {
        b.constraints = frozen;
        auto free = [&](uint32_t bit) { return (frozen & bit) ? 0.0f : 1.0f; };
        // A factor of 0 blocks an axis: freezing only position Y gives (1, 0, 1).
        body.setLinearFactor(btVector3(free(FreezePositionX), free(FreezePositionY), free(FreezePositionZ)));
        body.setAngularFactor(btVector3(free(FreezeRotationX), free(FreezeRotationY), free(FreezeRotationZ)));
        body.activate();
    }
}

void BulletPhysics::syncBodies() {
    for (BodyRecord* b : bodyOrder_) {
        if (!b->inWorld) continue;
        btRigidBody& body = *b->body;
        applySettings(*b, lastDt_);
        SceneObject& obj = b->object();
        const uint64_t stamp = obj.worldPoseVersion();
        // A pending target takes precedence over a pose set by a script.
        if (b->kinematic && b->moveTargetSet) {
            // Travels there over the step: Bullet derives the velocity that pushes others.
            body.setWorldTransform(b->moveTarget);
        } else if (stamp != b->poseStamp) {
            // A script placed the object: the body jumps there, keeping its velocity.
            const btTransform at = objectTransform(obj) * b->objectToBody();
            body.setWorldTransform(at);
            body.setInterpolationWorldTransform(at);
            body.activate();
        }
        // Recorded in every case, so a pose overridden by a target is not applied a step later.
        b->poseStamp = stamp;
        if (b->wheels) b->wheels->refreshMounts();
    }
}

void BulletPhysics::writeBack() {
    for (BodyRecord* b : bodyOrder_) {
        if (!b->inWorld) continue;
        btRigidBody& body = *b->body;
        SceneObject& obj = b->object();
        if (b->kinematic) {
            // Without a target a kinematic body follows its object, so there is nothing to write
            // back.
            if (!b->moveTargetSet) continue;
            b->moveTargetSet = false;
        } else if (!body.isActive()) {
            continue;
        }
        // Undoes the centre of mass shift: unrotated, a body at y = 5 with its centre at y = 1
        // puts the object at 4.
        const btTransform t = body.getWorldTransform() * b->objectToBody().inverse();
        obj.setRotation(toQuat(t.getRotation()));
        obj.setPosition(toVec(t.getOrigin()));
        // Setting the pose may change the version; without this, syncBodies would take the write
        // for a script's move.
        b->poseStamp = obj.worldPoseVersion();
    }
}

void BulletPhysics::placeBody(BodyRecord& b, const Vec3* position, const Quat* rotation) {
    SceneObject& obj = b.object();
    // Starts from a pending target, so a position and a rotation requested separately before one
    // step both take effect.
    const btTransform current = b.kinematic && b.moveTargetSet ? b.moveTarget : objectTransform(obj) * b.objectToBody();
    btTransform objectPose = current * b.objectToBody().inverse();
    // A null argument keeps that part of the pose. Rotation turns about the object's origin, not
    // the centre of mass.
    if (rotation) objectPose.setRotation(toBt(glm::normalize(*rotation)));
    if (position) objectPose.setOrigin(toBt(*position));
    const btTransform target = objectPose * b.objectToBody();
    // Only recorded here; syncBodies hands it to Bullet and writeBack moves the object after the
    // step.
    if (b.kinematic) {
        b.moveTarget = target;
        b.moveTargetSet = true;
        return;
    }
    b.body->setWorldTransform(target);
    b.body->setInterpolationWorldTransform(target);
    b.body->activate();
    obj.setRotation(toQuat(objectPose.getRotation()));
    obj.setPosition(toVec(objectPose.getOrigin()));
    b.poseStamp = obj.worldPoseVersion();
}

} // namespace engine
