// Trigger and collision events, read from Bullet's contact manifolds after each step.
#include "platform/physics/bt_convert.h"
#include "platform/physics/bullet_physics.h"

#include <algorithm>
#include <iterator>

namespace engine {

using namespace physics_detail;

namespace {

// Solid contacts closer than this count as touching; triggers need a real overlap.
constexpr float kTouchSlop = 0.005f;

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

bool BulletPhysics::sameManifoldsAsGathered() const {
    const int manifolds = dispatcher_->getNumManifolds();
    if (size_t(manifolds) != gatheredManifolds_.size()) return false;
    for (int i = 0; i < manifolds; ++i)
        if (dispatcher_->getManifoldByIndexInternal(i) != gatheredManifolds_[size_t(i)]) return false;
    return true;
}

void BulletPhysics::collectContacts(const btPersistentManifold& m, std::vector<PairKey>& overlapping,
                                   std::vector<std::pair<PairKey, ContactSample>>& touching) const {
    const bool triggerPair = (m.getBody0()->getCollisionFlags() | m.getBody1()->getCollisionFlags()) &
                             btCollisionObject::CF_NO_CONTACT_RESPONSE;
    for (int j = 0; j < m.getNumContacts(); ++j) {
        const btManifoldPoint& pt = m.getContactPoint(j);
        if (pt.getDistance() > (triggerPair ? 0.0f : kTouchSlop)) continue;
        ColliderRecord* a = resolve(m.getBody0(), pt.m_index0);
        ColliderRecord* b = resolve(m.getBody1(), pt.m_index1);
        if (!a || !b || a == b) continue;
        const PairKey key = PairKey::of(a->id, b->id);
        if (a->trigger || b->trigger) {
            overlapping.push_back(key);
            continue;
        }
        const bool dynamicA = a->owner && !a->owner->kinematic, dynamicB = b->owner && !b->owner->kinematic;
        if (!dynamicA && !dynamicB) continue;
        ContactSample t;
        t.depth = pt.getDistance();
        t.point = (pt.getPositionWorldOnA() + pt.getPositionWorldOnB()) * 0.5f;
        // Bullet's normal points from body 1 towards body 0.
        t.normalTowardsA = a->id == key.a ? pt.m_normalWorldOnB : -pt.m_normalWorldOnB;
        touching.emplace_back(key, t);
    }
}

namespace {

// Pairs once each, in order; one sample a pair: its deepest point, the first found among equals.
void sortContacts(std::vector<PairKey>& overlapping, std::vector<std::pair<PairKey, ContactSample>>& touching) {
    std::sort(overlapping.begin(), overlapping.end());
    overlapping.erase(std::unique(overlapping.begin(), overlapping.end()), overlapping.end());
    std::stable_sort(touching.begin(), touching.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
    size_t kept = 0;
    for (size_t i = 0; i < touching.size(); ++i) {
        if (kept > 0 && touching[kept - 1].first == touching[i].first) {
            if (touching[i].second.depth < touching[kept - 1].second.depth) touching[kept - 1].second = touching[i].second;
            continue;
        }
        touching[kept++] = touching[i];
    }
    touching.resize(kept);
}

} // namespace

void BulletPhysics::gatherContacts(const std::vector<const btPersistentManifold*>& rested) {
    // Flat buffers kept between steps: a resting world allocates nothing here. The awake
    // manifolds are read afresh; the resting ones only when they are not the last gather's.
    overlapping_.clear();
    touching_.clear();
    gatheredManifolds_.clear();
    restingNow_.clear();
    const int manifolds = dispatcher_->getNumManifolds();
    size_t next = 0; // `rested` is in the dispatcher's order
    for (int i = 0; i < manifolds; ++i) {
        const btPersistentManifold* m = dispatcher_->getManifoldByIndexInternal(i);
        gatheredManifolds_.push_back(m);
        if (next < rested.size() && rested[next] == m) {
            restingNow_.push_back(m);
            ++next;
        } else {
            collectContacts(*m, overlapping_, touching_);
        }
    }
    if (!restingKnown_ || restingNow_ != restingManifolds_) {
        restingOverlapping_.clear();
        restingTouching_.clear();
        for (const btPersistentManifold* m : restingNow_) collectContacts(*m, restingOverlapping_, restingTouching_);
        sortContacts(restingOverlapping_, restingTouching_);
        restingManifolds_.swap(restingNow_);
        restingKnown_ = true;
    }
    sortContacts(overlapping_, touching_);
    // A pair's manifolds all rest or none does (they join the same two objects), so the two
    // parts share no pair.
    mergedOverlapping_.clear();
    std::set_union(restingOverlapping_.begin(), restingOverlapping_.end(), overlapping_.begin(), overlapping_.end(),
                   std::back_inserter(mergedOverlapping_));
    overlapping_.swap(mergedOverlapping_);
    mergedTouching_.clear();
    std::merge(restingTouching_.begin(), restingTouching_.end(), touching_.begin(), touching_.end(), std::back_inserter(mergedTouching_),
               [](const auto& x, const auto& y) { return x.first < y.first; });
    touching_.swap(mergedTouching_);
    contactsKnown_ = true;
}

void BulletPhysics::updateContacts(bool restedThroughStep, const std::vector<const btPersistentManifold*>& rested) {
    // Bullet leaves a manifold alone while both its objects rest (asleep or static): a step whose
    // collision passes found every manifold resting, and that ends with the same manifolds,
    // finds the same pairs, and no pair can have begun touching.
    const bool unchanged = contactsKnown_ && restedThroughStep && sameManifoldsAsGathered();
    if (!unchanged) gatherContacts(rested);
    const std::vector<PairKey>& overlapping = overlapping_;
    // The same resting pairs with the same components as at a step that had nothing to say:
    // nothing to say again.
    const uint64_t structure = world_->structureVersion();
    if (unchanged && quietAtStructure_ == structure) return;

    // Trigger pairs: leaves first, then arrivals and stays, each in pair order.
    auto live = [&](uint64_t id) -> ColliderRecord* {
        auto it = colliders_.find(id);
        return it == colliders_.end() ? nullptr : it->second.get();
    };
    // Moved out of the kept buffer, so a step run from a script meanwhile gets its own.
    std::vector<std::pair<int, PairKey>> events = std::move(triggerEvents_);
    events.clear();
    if (unchanged) {
        // The same pairs as at the last step, each one known: nothing left, nothing arrived.
        for (const PairKey& k : overlapping) events.emplace_back(1, k);
    } else {
        for (auto it = triggerPairs_.begin(); it != triggerPairs_.end();) {
            if (std::binary_search(overlapping.begin(), overlapping.end(), it->first)) { ++it; continue; }
            if (it->second) events.emplace_back(2, it->first);
            it = triggerPairs_.erase(it);
        }
        for (const PairKey& k : overlapping) {
            auto [it, fresh] = triggerPairs_.try_emplace(k, false);
            events.emplace_back(fresh ? 0 : 1, k);
        }
    }
    bool said = false;
    for (const auto& [phase, key] : events) {
        ColliderRecord* a = live(key.a);
        ColliderRecord* b = live(key.b);
        if (!a || !b) continue;
        // A resting pair's stay is built only when a script there handles stays.
        if (phase == 1 && !hearsStays(*a->collider, bodyObjectOf(*a)) && !hearsStays(*b->collider, bodyObjectOf(*b)))
            continue;
        said = true;
        if (phase != 2) {
            // A script may have ended the pair while earlier events ran.
            auto it = triggerPairs_.find(key);
            if (it == triggerPairs_.end() || it->second != (phase == 1)) continue;
            it->second = true;
        }
        runTriggerEvent(makeEvent(phase, *a, *b));
    }
    triggerEvents_ = std::move(events);
    quietAtStructure_ = said ? kNeverQuiet : structure;
    if (unchanged) return;

    // Collisions: a pair that touches now and did not at the last step begins.
    const std::vector<std::pair<PairKey, ContactSample>>& touching = touching_;
    std::vector<std::pair<PairKey, ContactSample>> begun;
    for (const auto& [key, t] : touching)
        if (!std::binary_search(touchingPairs_.begin(), touchingPairs_.end(), key)) begun.emplace_back(key, t);
    touchingPairs_.clear();
    for (const auto& [key, t] : touching) touchingPairs_.push_back(key);
    for (const auto& [key, t] : begun) {
        ColliderRecord* a = live(key.a);
        ColliderRecord* b = live(key.b);
        if (!a || !b) continue;
        auto keepA = a->keepAlive, keepB = b->keepAlive; // a script may switch either off meanwhile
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
    std::vector<uint64_t> others;
    for (auto it = triggerPairs_.begin(); it != triggerPairs_.end();) {
        if (it->first.a != id && it->first.b != id) { ++it; continue; }
        // A pair whose enter was never delivered ends without a word.
        if (it->second) others.push_back(it->first.a == id ? it->first.b : it->first.a);
        it = triggerPairs_.erase(it);
    }
    for (uint64_t otherId : others) {
        auto it = colliders_.find(otherId);
        if (it == colliders_.end()) continue;
        ColliderRecord& other = *it->second;
        TriggerEvent e;
        e.phase = 2;
        e.a = other.collider;
        e.bodyA = bodyObjectOf(other);
        e.keepA = other.keepAlive;
        e.b = &gone;
        e.bodyB = goneBody;
        e.keepB = gone.sharedSelf();
        // A removed object's side hears nothing; a disabled collider's side is told it left.
        e.toB = !dead;
        runTriggerEvent(std::move(e));
    }
}

TriggerEvent BulletPhysics::makeEvent(int phase, ColliderRecord& a, ColliderRecord& b) const {
    TriggerEvent e;
    e.phase = phase;
    e.a = a.collider;
    e.b = b.collider;
    e.bodyA = bodyObjectOf(a);
    e.bodyB = bodyObjectOf(b);
    e.keepA = a.keepAlive;
    e.keepB = b.keepAlive;
    return e;
}

void BulletPhysics::runTriggerEvent(TriggerEvent e) {
    if (dispatching_) {
        nested_.push_back(std::move(e));
        return;
    }
    dispatching_ = true;
    nested_.push_front(std::move(e));
    while (!nested_.empty()) {
        TriggerEvent next = std::move(nested_.front());
        nested_.pop_front();
        if (next.toA) deliverTrigger(next.phase, *next.a, next.bodyA, *next.b);
        if (next.toB) deliverTrigger(next.phase, *next.b, next.bodyB, *next.a);
    }
    dispatching_ = false;
}

namespace {

// The objects whose scripts an event for `self` reaches: its own and its body's.
struct Recipients {
    SceneObject* objects[2];
    Recipients(Collider& self, SceneObject* bodyObject)
        : objects{&self.object(), bodyObject != &self.object() ? bodyObject : nullptr} {}
    static bool reachable(const SceneObject* o) { return o && !o->removed() && o->activeInHierarchy(); }
};

uint32_t hookFor(int phase) { return phase == 1 ? kHookTriggerStay : kHookPhysicsEvents; }

bool listens(const Component& c, uint32_t hook) { return (c.type().hooks & hook) && !c.removed(); }

template <class F>
void forRecipients(Collider& self, SceneObject* bodyObject, uint32_t hook, F&& call) {
    for (SceneObject* o : Recipients(self, bodyObject).objects) {
        if (!Recipients::reachable(o)) continue;
        // Only components that handle physics events hear them; held, since scripts may add
        // or remove components meanwhile.
        std::shared_ptr<Component> listeners[8];
        std::vector<std::shared_ptr<Component>> more;
        size_t count = 0;
        for (const auto& c : o->components()) {
            if (!listens(*c, hook)) continue;
            if (count < std::size(listeners)) listeners[count++] = c;
            else more.push_back(c);
        }
        auto run = [&](const std::shared_ptr<Component>& c) {
            if (!c->removed()) call(*c);
        };
        for (size_t i = 0; i < count; ++i) run(listeners[i]);
        for (const auto& c : more) run(c);
    }
}

} // namespace

bool BulletPhysics::hearsStays(Collider& self, SceneObject* bodyObject) {
    for (SceneObject* o : Recipients(self, bodyObject).objects)
        if (Recipients::reachable(o) && std::any_of(o->components().begin(), o->components().end(),
                                                    [](const auto& c) { return listens(*c, kHookTriggerStay); }))
            return true;
    return false;
}

void BulletPhysics::deliverTrigger(int phase, Collider& self, SceneObject* bodyObject, Collider& other) {
    static constexpr const char* kNames[] = {"onTriggerEnter", "onTriggerStay", "onTriggerExit"};
    forRecipients(self, bodyObject, hookFor(phase), [&](Component& c) {
        world_->guarded(c, kNames[phase], [&] {
            if (phase == 0) c.onTriggerEnter(other);
            else if (phase == 1) c.onTriggerStay(other);
            else c.onTriggerExit(other);
        });
    });
}

void BulletPhysics::deliverCollision(Collider& self, SceneObject* bodyObject, const Collision& collision) {
    forRecipients(self, bodyObject, kHookPhysicsEvents, [&](Component& c) {
        world_->guarded(c, "onCollisionEnter", [&] { c.onCollisionEnter(collision); });
    });
}

} // namespace engine
