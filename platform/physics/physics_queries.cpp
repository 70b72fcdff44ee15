// Ray and line casts against the physics world as of the last step.
#include "platform/physics/bt_convert.h"
#include "platform/physics/bullet_physics.h"
#include "platform/physics/ray_cast.h"

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace engine {

using namespace physics_detail;

namespace {

// An unbounded ray still needs an end point; a city is far smaller than this.
constexpr float kLongestRay = 100000.0f;

bool finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Decides which colliders a query may see. Whole objects are screened cheaply in wants(), then
// each hit is settled in accept(), where the exact collider and its layer are known.
struct RayFilter {
    const BulletPhysics* physics;
    LayerMask mask;
    bool hitTriggers;
    // The collider hit, when the query wants it.
    ColliderRecord* accept(const btCollisionWorld::LocalRayResult& r) const {
        // For a compound this index names the child that was hit, which resolve() needs to find
        // the collider; -1 stands for no shape information.
        const int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        ColliderRecord* rec = physics->resolve(r.m_collisionObject, child);
        if (!rec || (rec->trigger && !hitTriggers)) return nullptr;
        const int layer = rec->collider->object().layer();
        // The range is tested before the shift, since shifting by a negative count or by 32 or
        // more is undefined. Layer 3 tests mask bit 8.
        if (layer < 0 || layer > 31 || !(mask & (1u << layer))) return nullptr;
        return rec;
    }
    bool wants(const btBroadphaseProxy* proxy) const {
        auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        // The user pointer is cast to a ColliderRecord only when the index marks it as one. Other
        // objects pass here, and their triggers are sorted out per hit in accept().
        const bool trigger = o->getUserIndex() == kColliderObject && static_cast<const ColliderRecord*>(o->getUserPointer())->trigger;
        return hitTriggers || !trigger;
    }
};

RaycastHit makeHit(const btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace, ColliderRecord& rec,
                   const btVector3& from, const btVector3& to, float length) {
    RaycastHit hit;
    // A local normal is turned by the basis alone, because a direction must not pick up the
    // object's position.
    btVector3 normal = normalInWorldSpace ? r.m_hitNormalLocal
                                          : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    hit.normal = toVec(normal.safeNormalize());
    hit.point = toVec(from.lerp(to, r.m_hitFraction));
    // The fraction runs from 0 to 1 along the ray, so 0.25 of a 40-long ray is a distance of 10.
    hit.distance = r.m_hitFraction * length;
    hit.collider = rec.collider;
    return hit;
}

// Keeps a single hit and shortens the ray as nearer ones turn up. A filtered collider leaves the
// fraction as it was, so it cannot hide something behind it.
struct ClosestHit : btCollisionWorld::RayResultCallback {
    RayFilter filter;
    btVector3 from, to;
    float length;
    std::optional<RaycastHit> hit;
    ClosestHit(RayFilter f, const btVector3& a, const btVector3& b, float len) : filter(f), from(a), to(b), length(len) {
        m_flags |= btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest; // boxes are cast exactly anyway
    }
    bool needsCollision(btBroadphaseProxy* proxy) const override { return filter.wants(proxy); }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        ColliderRecord* rec = filter.accept(r);
        // Only a strictly farther hit is dropped; at an equal fraction the later one replaces the
        // earlier.
        if (!rec || r.m_hitFraction > m_closestHitFraction) return m_closestHitFraction;
        m_closestHitFraction = r.m_hitFraction;
        m_collisionObject = r.m_collisionObject;
        hit = makeHit(r, normalInWorldSpace, *rec, from, to, length);
        return r.m_hitFraction;
    }
};

// Collects every accepted hit and never shortens the ray. Hits arrive in no promised order, so
// each is stored with its collider's id for sorting afterwards.
struct AllHits : btCollisionWorld::RayResultCallback {
    RayFilter filter;
    btVector3 from, to;
    float length;
    std::vector<std::pair<uint64_t, RaycastHit>> hits;
    AllHits(RayFilter f, const btVector3& a, const btVector3& b, float len) : filter(f), from(a), to(b), length(len) {
        m_flags |= btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
    }
    bool needsCollision(btBroadphaseProxy* proxy) const override { return filter.wants(proxy); }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        if (ColliderRecord* rec = filter.accept(r)) {
            m_collisionObject = r.m_collisionObject;
            hits.emplace_back(rec->id, makeHit(r, normalInWorldSpace, *rec, from, to, length));
        }
        return m_closestHitFraction; // keep going to the end of the ray
    }
};

// Checks the arguments shared by both ray queries, writes the normalized direction to unit and
// returns the length to cast. The text in what opens each error message, so the caller sees which
// query refused.
float checkedRay(const Vec3& origin, const Vec3& direction, float maxDistance, Vec3& unit, const char* what) {
    if (!finite(origin)) throw std::invalid_argument(std::string(what) + ": origin is not a finite point");
    if (!finite(direction) || glm::length(direction) < 1e-12f)
        throw std::invalid_argument(std::string(what) + ": direction must be a non-zero finite vector");
    // NaN compares false with everything, so the test for a negative value alone would let it
    // through.
    if (std::isnan(maxDistance) || maxDistance < 0)
        throw std::invalid_argument(std::string(what) + ": maxDistance must be 0 or more, got " + std::to_string(maxDistance));
    unit = glm::normalize(direction);
    // Infinity, the default distance, becomes kLongestRay, while 50 stays 50. The end point is
    // therefore computed from a finite length.
    return std::min(maxDistance, kLongestRay);
}

} // namespace

std::optional<RaycastHit> BulletPhysics::raycast(const Vec3& origin, const Vec3& direction, float maxDistance, LayerMask mask) {
    Vec3 unit;
    const float length = checkedRay(origin, direction, maxDistance, unit, "raycast");
    // A distance of 0 is valid but leaves no ray to cast, so it finds nothing instead of throwing.
    if (length <= 0) return std::nullopt;
    const btVector3 from = toBt(origin), to = toBt(origin + unit * length);
    ClosestHit cb({this, mask, queriesHitTriggers}, from, to, length);
    castRay(*dynamics_, from, to, cb);
    return cb.hit;
}

std::vector<RaycastHit> BulletPhysics::raycastAll(const Vec3& origin, const Vec3& direction, float maxDistance, LayerMask mask) {
    Vec3 unit;
    const float length = checkedRay(origin, direction, maxDistance, unit, "raycastAll");
    std::vector<RaycastHit> out;
    if (length <= 0) return out;
    const btVector3 from = toBt(origin), to = toBt(origin + unit * length);
    AllHits cb({this, mask, queriesHitTriggers}, from, to, length);
    castRay(*dynamics_, from, to, cb);
    // Equal distances are ordered by collider id, so the result does not depend on the order
    // Bullet reported them in; hits that tie on both keep their order of arrival.
    std::stable_sort(cb.hits.begin(), cb.hits.end(), [](const auto& x, const auto& y) {
        return x.second.distance != y.second.distance ? x.second.distance < y.second.distance : x.first < y.first;
    });
    for (auto& [id, h] : cb.hits) out.push_back(h);
    return out;
}

std::optional<RaycastHit> BulletPhysics::linecast(const Vec3& from, const Vec3& to, LayerMask mask) {
    // Checked here so that the message names linecast and not the raycast it ends in.
    if (!finite(from) || !finite(to)) throw std::invalid_argument("linecast: end points must be finite");
    const Vec3 d = to - from;
    const float length = glm::length(d);
    // Must come before the division below, which needs a non-zero length.
    if (length < 1e-6f) return std::nullopt;
    return raycast(from, d / length, length, mask);
}

} // namespace engine
