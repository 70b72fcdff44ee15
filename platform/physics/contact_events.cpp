// Trigger and collision events, read from Bullet's contact manifolds after each step.
#include "platform/physics/bt_convert.h"
#include "platform/physics/bullet_physics.h"

#include <algorithm>

namespace engine {

using namespace physics_detail;

namespace {

// Solid contacts closer than this count as touching; triggers need a real overlap.
constexpr float kTouchSlop = 0.005f;

struct ContactSample {
    float depth = 1e9f;
    btVector3 point;
    btVector3 normalTowardsA; // A: the collider with the lower id
};

SceneObject* bodyObjectOf(const ColliderRecord& r) { return r.owner ? &r.owner->object() : nullptr; }

btVector3 velocityBefore(const ColliderRecord& r, const btVector3& point) {
    if (!r.owner || r.owner->kinematic || !r.owner->inWorld) {
        if (r.owner && r.owner->inWorld) // kinematic: its travel this step
            return r.owner->body->getVelocityInLocalPoint(point - r.owner->body->getCenterOfMassPosition());
        return {0, 0, 0};
    }
    const BodyRecord& b = *r.owner;
    return b.linearBefore + b.angularBefore.cross(point - b.body->getCenterOfMassPosition());
}

} // namespace

void BulletPhysics::updateContacts() {
    std::set<PairKey> overlapping;
    std::map<PairKey, ContactSample> touching;
    const int manifolds = dispatcher_->getNumManifolds();
    for (int i = 0; i < manifolds; ++i) {
        const btPersistentManifold* m = dispatcher_->getManifoldByIndexInternal(i);
        const bool triggerPair = (m->getBody0()->getCollisionFlags() | m->getBody1()->getCollisionFlags()) &
                                 btCollisionObject::CF_NO_CONTACT_RESPONSE;
        for (int j = 0; j < m->getNumContacts(); ++j) {
            const btManifoldPoint& pt = m->getContactPoint(j);
            if (pt.getDistance() > (triggerPair ? 0.0f : kTouchSlop)) continue;
            ColliderRecord* a = resolve(m->getBody0(), pt.m_index0);
            ColliderRecord* b = resolve(m->getBody1(), pt.m_index1);
            if (!a || !b || a == b) continue;
            const PairKey key = PairKey::of(a->id, b->id);
            if (a->trigger || b->trigger) {
                overlapping.insert(key);
                continue;
            }
            const bool dynamicA = a->owner && !a->owner->kinematic, dynamicB = b->owner && !b->owner->kinematic;
            if (!dynamicA && !dynamicB) continue;
            ContactSample& t = touching[key];
            if (pt.getDistance() >= t.depth) continue;
            t.depth = pt.getDistance();
            t.point = (pt.getPositionWorldOnA() + pt.getPositionWorldOnB()) * 0.5f;
            // Bullet's normal points from body 1 towards body 0.
            t.normalTowardsA = a->id == key.a ? pt.m_normalWorldOnB : -pt.m_normalWorldOnB;
        }
    }

    // Trigger pairs: leaves first, then arrivals and stays, each in pair order.
    enum Phase { kEnter, kStay, kExit };
    std::vector<std::pair<Phase, PairKey>> events;
    for (const PairKey& k : triggerPairs_)
        if (!overlapping.count(k)) events.emplace_back(kExit, k);
    for (const PairKey& k : overlapping) events.emplace_back(triggerPairs_.count(k) ? kStay : kEnter, k);

    auto live = [&](uint64_t id) -> ColliderRecord* {
        auto it = colliders_.find(id);
        return it == colliders_.end() ? nullptr : it->second.get();
    };
    for (const auto& [phase, key] : events) {
        // A script may have switched a collider off while earlier events ran.
        ColliderRecord* a = live(key.a);
        ColliderRecord* b = live(key.b);
        if (phase == kExit) {
            if (!triggerPairs_.erase(key) || !a || !b) continue;
        } else if (phase == kEnter) {
            if (!a || !b) continue;
            triggerPairs_.insert(key);
        } else if (!triggerPairs_.count(key) || !a || !b) {
            continue;
        }
        auto keepA = a->keepAlive, keepB = b->keepAlive;
        SceneObject* bodyA = bodyObjectOf(*a);
        SceneObject* bodyB = bodyObjectOf(*b);
        deliverTrigger(phase, *a->collider, bodyA, *b->collider);
        if (!triggerPairs_.count(key) && phase != kExit) continue; // ended by the first side's script
        deliverTrigger(phase, *b->collider, bodyB, *a->collider);
    }

    // Collisions: a pair that touches now and did not at the last step begins.
    std::vector<std::pair<PairKey, ContactSample>> begun;
    std::set<PairKey> nowTouching;
    for (const auto& [key, t] : touching) {
        nowTouching.insert(key);
        if (!touchingPairs_.count(key)) begun.emplace_back(key, t);
    }
    touchingPairs_ = std::move(nowTouching);
    for (const auto& [key, t] : begun) {
        ColliderRecord* a = live(key.a);
        ColliderRecord* b = live(key.b);
        if (!a || !b) continue;
        auto keepA = a->keepAlive, keepB = b->keepAlive;
        const btVector3 va = velocityBefore(*a, t.point), vb = velocityBefore(*b, t.point);
        SceneObject* bodyA = bodyObjectOf(*a);
        SceneObject* bodyB = bodyObjectOf(*b);
        Collider& ca = *a->collider;
        Collider& cb = *b->collider;
        deliverCollision(ca, bodyA, Collision{&cb, toVec(t.point), toVec(t.normalTowardsA), toVec(vb - va)});
        deliverCollision(cb, bodyB, Collision{&ca, toVec(t.point), toVec(-t.normalTowardsA), toVec(va - vb)});
    }
}

void BulletPhysics::endPairsOf(uint64_t id, const SceneObject* dead, Collider& gone, SceneObject* goneBody) {
    std::vector<PairKey> ended;
    for (const PairKey& k : triggerPairs_)
        if (k.a == id || k.b == id) ended.push_back(k);
    auto keep = gone.sharedSelf();
    for (const PairKey& k : ended) {
        if (!triggerPairs_.erase(k)) continue;
        auto it = colliders_.find(k.a == id ? k.b : k.a);
        if (it == colliders_.end()) continue;
        ColliderRecord& other = *it->second;
        auto keepOther = other.keepAlive;
        deliverTrigger(2, *other.collider, bodyObjectOf(other), gone);
        // A removed object's side hears nothing; a disabled collider's side is told it left.
        if (!dead) deliverTrigger(2, gone, goneBody, *other.collider);
    }
}

namespace {

// The scripts an event for `self` reaches: on its object and on its body's object.
template <class F>
void forRecipients(World& world, Collider& self, SceneObject* bodyObject, F&& call) {
    SceneObject* targets[2] = {&self.object(), bodyObject != &self.object() ? bodyObject : nullptr};
    for (SceneObject* o : targets) {
        if (!o || o->removed() || !o->activeInHierarchy()) continue;
        const auto components = o->components(); // scripts may add components meanwhile
        for (const auto& c : components)
            if (!c->removed()) call(*c);
    }
    (void)world;
}

} // namespace

void BulletPhysics::deliverTrigger(int phase, Collider& self, SceneObject* bodyObject, Collider& other) {
    static constexpr const char* kNames[] = {"onTriggerEnter", "onTriggerStay", "onTriggerExit"};
    forRecipients(*world_, self, bodyObject, [&](Component& c) {
        world_->guarded(c, kNames[phase], [&] {
            if (phase == 0) c.onTriggerEnter(other);
            else if (phase == 1) c.onTriggerStay(other);
            else c.onTriggerExit(other);
        });
    });
}

void BulletPhysics::deliverCollision(Collider& self, SceneObject* bodyObject, const Collision& collision) {
    forRecipients(*world_, self, bodyObject, [&](Component& c) {
        world_->guarded(c, "onCollisionEnter", [&] { c.onCollisionEnter(collision); });
    });
}

} // namespace engine
