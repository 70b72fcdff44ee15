#include "platform/physics/bullet_physics.h"

#include "platform/physics/bt_convert.h"
#include "platform/physics/object_pose.h"
#include "platform/physics/wheel_solver.h"

#include <algorithm>
#include <cmath>
#include <typeinfo>

namespace engine {

namespace {
constexpr float kMaxTravelPerSubstep = 0.9f; // m: under half of the city's 2 m barriers
constexpr int kMaxSubsteps = 8;
} // namespace

using namespace physics_detail;

namespace physics_detail {

int groupMask(int group) {
    switch (group) {
    case kStaticSolid: return kDynamicSolid | kBodyTrigger;
    case kDynamicSolid: return kStaticSolid | kDynamicSolid | kKinematicSolid | kStaticTrigger | kBodyTrigger;
    case kKinematicSolid: return kDynamicSolid | kStaticTrigger | kBodyTrigger;
    case kStaticTrigger: return kDynamicSolid | kKinematicSolid | kBodyTrigger;
    case kBodyTrigger: return kStaticSolid | kDynamicSolid | kKinematicSolid | kStaticTrigger | kBodyTrigger;
    default: return 0;
    }
}

} // namespace physics_detail

namespace {

const void* bodyOf(const btBroadphaseProxy* proxy) {
    auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    if (o->getUserIndex() == kBodyObject) return o->getUserPointer();
    if (o->getUserIndex() == kColliderObject) return static_cast<const ColliderRecord*>(o->getUserPointer())->owner;
    return nullptr;
}

// Bullet integrates every dynamic body each step, asleep or not; a sleeping body has no
// velocity, so it is left where it lies and costs nothing until something wakes it.
struct RestingDynamicsWorld final : btDiscreteDynamicsWorld {
    using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;

    // Islands exist to solve contacts together and to put bodies to sleep together. With no
    // constraint, no awake object touching anything, no body on its way to sleep and no awake
    // body sharing an island with another, both passes would change nothing: a city whose
    // bodies rest while the car drives on its wheel rays skips them.
    bool settled(bool touchingAwake) const {
        if (touchingAwake || m_constraints.size() > 0) return false;
        for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
            const int state = m_nonStaticRigidBodies[i]->getActivationState();
            if (state != ACTIVE_TAG && state != ISLAND_SLEEPING && state != DISABLE_DEACTIVATION) return false;
        }
        const btOverlappingPairCache& pairs = *m_broadphasePairCache->getOverlappingPairCache();
        const btBroadphasePair* pair = pairs.getOverlappingPairArrayPtr();
        for (int i = 0; i < pairs.getNumOverlappingPairs(); ++i) {
            const auto* a = static_cast<const btCollisionObject*>(pair[i].m_pProxy0->m_clientObject);
            const auto* b = static_cast<const btCollisionObject*>(pair[i].m_pProxy1->m_clientObject);
            if (a->mergesSimulationIslands() && b->mergesSimulationIslands() && (a->isActive() || b->isActive())) return false;
        }
        return true;
    }
    // Runs right after each collision pass: what it finds held during that pass.
    void calculateSimulationIslands() override {
        bool touchingAwake = false;
        const bool firstPass = passes_++ == 0;
        if (!firstPass) restedManifolds.clear(); // a step of several passes keeps no list
        btDispatcher& dispatcher = *m_dispatcher1;
        for (int i = 0; i < dispatcher.getNumManifolds(); ++i) {
            const btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
            const bool awake = m->getBody0()->isActive() || m->getBody1()->isActive();
            allRested = allRested && !awake;
            if (!awake && firstPass) restedManifolds.push_back(m);
            touchingAwake = touchingAwake || (awake && m->getNumContacts() > 0);
        }
        settled_ = settled(touchingAwake);
        if (!settled_) btDiscreteDynamicsWorld::calculateSimulationIslands();
    }
    void beginStep() {
        passes_ = 0;
        allRested = true;
        restedManifolds.clear();
    }
    // Since beginStep(): whether every manifold's objects rested in every collision pass, and the
    // manifolds that did, in the dispatcher's order.
    bool allRested = true;
    std::vector<const btPersistentManifold*> restedManifolds;
    int passes_ = 0;
    void solveConstraints(btContactSolverInfo& info) override {
        if (!settled_) {
            btDiscreteDynamicsWorld::solveConstraints(info);
            return;
        }
        // The awake bodies as one group with nothing between them, as their islands of one would
        // be: the solver is still what applies their forces and gravity.
        awake_.clear();
        for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
            btRigidBody* body = m_nonStaticRigidBodies[i];
            if (!body->isStaticOrKinematicObject() && body->isActive()) awake_.push_back(body);
        }
        m_constraintSolver->prepareSolve(getNumCollisionObjects(), m_dispatcher1->getNumManifolds());
        if (!awake_.empty())
            m_constraintSolver->solveGroup(awake_.data(), int(awake_.size()), nullptr, 0, nullptr, 0, info, m_debugDrawer, m_dispatcher1);
        m_constraintSolver->allSolved(info, m_debugDrawer);
    }
    bool settled_ = false;
    std::vector<btCollisionObject*> awake_;
    void predictUnconstraintMotion(btScalar dt) override {
        for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
            btRigidBody* body = m_nonStaticRigidBodies[i];
            if (body->isStaticOrKinematicObject()) continue;
            if (!body->isActive()) {
                body->setInterpolationWorldTransform(body->getWorldTransform());
                continue;
            }
            body->applyDamping(dt);
            body->predictIntegratedTransform(dt, body->getInterpolationWorldTransform());
        }
    }
};

// Bullet hands every overlapping pair to the near callback each step, which drops a pair whose
// objects both rest (asleep or static) at once; a resting city's pairs are dropped here, before
// the call. Same pairs, same order, same outcome.
struct AwakePairsDispatcher final : btCollisionDispatcher {
    using btCollisionDispatcher::btCollisionDispatcher;
    void dispatchAllCollisionPairs(btOverlappingPairCache* pairCache, const btDispatcherInfo& info, btDispatcher*) override {
        // Read afresh each time round, as Bullet's own walk does.
        for (int i = 0; i < pairCache->getNumOverlappingPairs(); ++i) {
            btBroadphasePair& pair = pairCache->getOverlappingPairArrayPtr()[i];
            const auto* a = static_cast<const btCollisionObject*>(pair.m_pProxy0->m_clientObject);
            const auto* b = static_cast<const btCollisionObject*>(pair.m_pProxy1->m_clientObject);
            if (a->isActive() || b->isActive()) getNearCallback()(pair, *this, info);
        }
    }
};

// Group masks; a body's own triggers never meet the body itself, nor a body one it ignores.
struct PairFilter : btOverlapFilterCallback {
    bool needBroadphaseCollision(btBroadphaseProxy* a, btBroadphaseProxy* b) const override {
        if (!(a->m_collisionFilterGroup & b->m_collisionFilterMask) || !(b->m_collisionFilterGroup & a->m_collisionFilterMask))
            return false;
        const void* bodyA = bodyOf(a);
        const void* bodyB = bodyOf(b);
        if (!bodyA || !bodyB) return true;
        if (bodyA == bodyB) return false;
        const Rigidbody* rbA = static_cast<const BodyRecord*>(bodyA)->rb;
        const Rigidbody* rbB = static_cast<const BodyRecord*>(bodyB)->rb;
        return !(rbA && rbB && (rbA->ignoresCollisionsWith(*rbB) || rbB->ignoresCollisionsWith(*rbA)));
    }
};

} // namespace

BulletPhysics::BulletPhysics(World& world) : world_(&world) {
    config_ = std::make_unique<btDefaultCollisionConfiguration>();
    dispatcher_ = std::make_unique<AwakePairsDispatcher>(config_.get());
    broadphase_ = std::make_unique<btDbvtBroadphase>();
    solver_ = std::make_unique<btSequentialImpulseConstraintSolver>();
    dynamics_ = std::make_unique<RestingDynamicsWorld>(dispatcher_.get(), broadphase_.get(), solver_.get(), config_.get());
    dynamics_->setGravity(btVector3(0, -9.81f, 0));
    // Statics sleep and are re-boxed only when a script moves them.
    dynamics_->setForceUpdateAllAabbs(false);
    filter_ = std::make_unique<PairFilter>();
    dynamics_->getPairCache()->setOverlapFilterCallback(filter_.get());
    dynamics_->setInternalTickCallback(&BulletPhysics::beforeTick, this, true);
}

void BulletPhysics::beforeTick(btDynamicsWorld* dynamics, btScalar dt) {
    auto* self = static_cast<BulletPhysics*>(dynamics->getWorldUserInfo());
    for (BodyRecord* b : self->bodyOrder_)
        if (b->inWorld && b->wheels) b->wheels->update(*dynamics, dt);
}

BulletPhysics::~BulletPhysics() {
    for (auto& [id, b] : bodies_) {
        removeBodyFromWorld(*b);
        b->rb->body_ = nullptr;
    }
    for (auto& [id, r] : colliders_) {
        if (r->object) removeStandalone(*r->object);
        r->collider->physicsId_ = 0;
    }
    dynamics_.reset();
}

BulletPhysics* BulletPhysics::of(World& world) {
    // The class is final, so comparing the exact type is enough and much cheaper than a cast.
    PhysicsSystem* p = world.physics();
    return p && typeid(*p) == typeid(BulletPhysics) ? static_cast<BulletPhysics*>(p) : nullptr;
}

void BulletPhysics::adoptExisting() {
    for (const auto& o : world_->objects()) {
        if (o->removed() || !o->activeInHierarchy()) continue;
        for (const auto& c : o->components()) {
            if (!c->isActiveAndEnabled()) continue;
            if (auto* col = dynamic_cast<Collider*>(c.get())) colliderEnabled(*col);
            else if (auto* rb = dynamic_cast<Rigidbody*>(c.get())) rigidbodyEnabled(*rb);
            else if (auto* w = dynamic_cast<WheelCollider*>(c.get())) wheelEnabled(*w);
        }
    }
}

// ---------------------------------------------------------------- registration

void BulletPhysics::colliderEnabled(Collider& c) {
    if (colliderIds_.count(&c)) return;
    auto r = std::make_unique<ColliderRecord>();
    r->id = nextId_++;
    r->collider = &c;
    r->keepAlive = c.sharedSelf();
    c.physicsId_ = r->id;
    colliderIds_[&c] = r->id;
    colliderOrder_.push_back(r.get()); // ids only grow, so the order stays the map's
    colliders_[r->id] = std::move(r);
    structureDirty_ = true;
}

void BulletPhysics::colliderDisabled(Collider& c) {
    auto it = colliderIds_.find(&c);
    if (it != colliderIds_.end()) forgetCollider(it->second, nullptr);
}

void BulletPhysics::rigidbodyEnabled(Rigidbody& rb) {
    if (bodyIds_.count(&rb)) return;
    auto b = std::make_unique<BodyRecord>();
    b->id = nextId_++;
    b->rb = &rb;
    b->keepAlive = rb.sharedSelf();
    bodyIds_[&rb] = b->id;
    bodyOrder_.push_back(b.get());
    bodies_[b->id] = std::move(b);
    structureDirty_ = true;
}

void BulletPhysics::rigidbodyDisabled(Rigidbody& rb) { forgetBody(rb); }

void BulletPhysics::wheelEnabled(WheelCollider& w) {
    if (wheelKeepAlive_.count(&w)) return;
    w.solverToken_ = nextId_++;
    wheels_[w.solverToken_] = &w;
    wheelKeepAlive_[&w] = w.sharedSelf();
    structureDirty_ = true;
}

void BulletPhysics::wheelDisabled(WheelCollider& w) {
    if (!wheelKeepAlive_.count(&w)) return;
    // Out of its solver at once: the component may be gone before the next step.
    for (auto& [id, b] : bodies_) {
        if (!b->wheels) continue;
        auto list = b->wheels->wheels();
        if (std::erase(list, &w)) b->wheels->setWheels(std::move(list));
    }
    wheels_.erase(w.solverToken_);
    w.solverToken_ = 0;
    w.grounded_ = false;
    structureDirty_ = true;
    wheelKeepAlive_.erase(&w); // last: may free the component
}

void BulletPhysics::objectRemoved(SceneObject& object) {
    // The object's own scripts hear nothing more; the colliders it overlapped are told it left.
    for (const auto& c : std::vector<std::shared_ptr<Component>>(object.components())) {
        if (auto* col = dynamic_cast<Collider*>(c.get())) {
            auto it = colliderIds_.find(col);
            if (it != colliderIds_.end()) forgetCollider(it->second, &object);
        } else if (auto* rb = dynamic_cast<Rigidbody*>(c.get())) {
            forgetBody(*rb);
        } else if (auto* w = dynamic_cast<WheelCollider*>(c.get())) {
            wheelDisabled(*w);
        }
    }
}

void BulletPhysics::forgetCollider(uint64_t id, const SceneObject* dead) {
    auto it = colliders_.find(id);
    if (it == colliders_.end()) return;
    std::unique_ptr<ColliderRecord> r = std::move(it->second);
    colliders_.erase(it);
    forgetContacts();
    std::erase(colliderOrder_, r.get());
    colliderIds_.erase(r->collider);
    r->collider->physicsId_ = 0;
    detach(*r);
    if (r->owner) {
        std::erase(r->owner->solids, r.get());
        std::erase(r->owner->triggers, r.get());
    }
    std::erase_if(touchingPairs_, [&](const PairKey& k) { return k.a == id || k.b == id; });
    endPairsOf(id, dead ? &r->collider->object() : nullptr, *r->collider, r->owner ? &r->owner->object() : nullptr);
}

void BulletPhysics::forgetBody(Rigidbody& rb) {
    auto it = bodyIds_.find(&rb);
    if (it == bodyIds_.end()) return;
    auto node = bodies_.find(it->second);
    std::unique_ptr<BodyRecord> b = std::move(node->second);
    bodies_.erase(node);
    forgetContacts();
    std::erase(bodyOrder_, b.get());
    bodyIds_.erase(it);
    if (b->body) {
        rb.velocity_ = toVec(b->body->getLinearVelocity());
        rb.angularVelocity_ = toVec(b->body->getAngularVelocity());
    }
    removeBodyFromWorld(*b);
    for (auto& [id, r] : colliders_) {
        if (r->owner != b.get()) continue;
        detach(*r);
        r->owner = nullptr;
        r->needsBuild = true;
    }
    if (b->wheels)
        for (WheelCollider* w : b->wheels->wheels()) w->grounded_ = false;
    rb.body_ = nullptr;
    structureDirty_ = true;
}

// ---------------------------------------------------------------- stepping

void BulletPhysics::step(double dt) {
    const float step = float(dt);
    if (!(step > 0)) return;
    lastDt_ = step;
    prepare();
    for (BodyRecord* b : bodyOrder_) {
        if (!b->inWorld) continue;
        b->linearBefore = b->body->getLinearVelocity();
        b->angularBefore = b->body->getAngularVelocity();
    }
    // One fixed step of exactly dt: no interpolation, no catching up inside Bullet. A body fast
    // enough to cross a wall's half in one step has the step split into equal substeps (forces,
    // wheels and gravity act in each), so nothing tunnels through a static collider.
    float fastest = 0;
    for (BodyRecord* b : bodyOrder_)
        if (b->inWorld && b->body->getInvMass() > 0) fastest = std::max(fastest, b->body->getLinearVelocity().length());
    const int substeps = std::clamp(int(std::ceil(fastest * step / kMaxTravelPerSubstep)), 1, kMaxSubsteps);
    auto& world = static_cast<RestingDynamicsWorld&>(*dynamics_);
    world.beginStep();
    if (substeps == 1) dynamics_->stepSimulation(step, 0);
    // Substeps a hair short, so Bullet's own accumulator always counts exactly `substeps`.
    else dynamics_->stepSimulation(step, substeps, step / float(substeps) * (1.0f - 1e-6f));
    writeBack();
    updateContacts(world.allRested, world.restedManifolds);
}

void BulletPhysics::syncTransforms() { prepare(); }

Vec3 BulletPhysics::gravity() const { return toVec(dynamics_->getGravity()); }

void BulletPhysics::setGravity(const Vec3& g) {
    dynamics_->setGravity(btVector3(g.x, g.y, g.z));
    for (auto& [id, b] : bodies_) {
        if (!b->body) continue;
        b->body->setGravity(b->useGravity ? dynamics_->getGravity() : btVector3(0, 0, 0));
        b->body->activate();
    }
}

const ColliderRecord* BulletPhysics::recordOf(const Collider& c) const {
    auto it = colliderIds_.find(&c);
    return it == colliderIds_.end() ? nullptr : colliders_.at(it->second).get();
}

ColliderRecord* BulletPhysics::resolve(const btCollisionObject* object, int childIndex) const {
    if (!object) return nullptr;
    if (object->getUserIndex() == kColliderObject) return static_cast<ColliderRecord*>(object->getUserPointer());
    if (object->getUserIndex() == kBodyObject) {
        auto* b = static_cast<BodyRecord*>(object->getUserPointer());
        if (childIndex >= 0 && childIndex < int(b->solids.size())) return b->solids[size_t(childIndex)];
        if (b->solids.size() == 1) return b->solids[0];
    }
    return nullptr;
}

BodyRecord* BulletPhysics::bodyFor(Rigidbody& rb) {
    BodyRecord* b = rb.body_; // set once the body is built, cleared when it is forgotten
    if (!b) {
        auto it = bodyIds_.find(&rb);
        if (it == bodyIds_.end()) return nullptr;
        b = bodies_.at(it->second).get();
    }
    if (!b->inWorld || structureDirty_ || b->structureDirty) flushStructure();
    return b->inWorld ? b : nullptr;
}

void BulletPhysics::markBodyDirty(Rigidbody& rb) {
    auto it = bodyIds_.find(&rb);
    if (it == bodyIds_.end()) return;
    bodies_.at(it->second)->structureDirty = true;
    structureDirty_ = true;
}

} // namespace engine
