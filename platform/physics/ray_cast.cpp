/*
 * Casts a segment against a Bullet world and reports what it meets to the caller's callback. The
 * broadphase walks its proxies and calls Caster::process for each candidate, which picks a test by
 * shape type and takes compounds child by child. The callback's m_closestHitFraction is shared by
 * all these tests: once a hit lowers it, anything farther is dropped, so the order in which
 * candidates arrive does not matter.
 */
#include "platform/physics/ray_cast.h"

#include <cmath>

namespace engine::physics_detail {
namespace {

// Where a segment from `p` to `q` (in the box's frame) enters the box; false when it misses or
// starts inside.
bool enterBox(const btVector3& half, const btVector3& p, const btVector3& q, btScalar& fraction, btVector3& normal) {
    const btVector3 d = q - p;
    // The part of the segment inside every slab so far, as fractions of its length. With half 1,
    // p.x = -3 and q.x = 1, d is 4, so the x slab spans 0.5 to 1 and the box is entered at 0.5
    // with normal -x.
    btScalar enter = 0, leave = 1;
    int axis = -1;
    btScalar side = 0;
    for (int i = 0; i < 3; ++i) {
        // Parallel to this pair of faces, where dividing by d would blow up: the segment lies
        // between them for its whole length or misses.
        if (std::abs(d[i]) < 1e-12f) {
            if (std::abs(p[i]) > half[i]) return false;
            continue;
        }
        btScalar t1 = (-half[i] - p[i]) / d[i], t2 = (half[i] - p[i]) / d[i];
        const btScalar faceSign = d[i] > 0 ? -1 : 1;
        if (t1 > t2) std::swap(t1, t2);
        // Strictly greater, so a start exactly on a face (t1 = 0) sets no axis and counts as
        // inside.
        if (t1 > enter) {
            enter = t1;
            axis = i;
            side = faceSign;
        }
        leave = std::min(leave, t2);
        if (enter > leave) return false;
    }
    if (axis < 0) return false; // starts inside: like Bullet, no hit
    fraction = enter;
    normal = btVector3(0, 0, 0);
    normal[axis] = side;
    return true;
}

// Passes a compound child's index on, as Bullet's own compound ray test does.
struct ChildResult : btCollisionWorld::RayResultCallback {
    btCollisionWorld::RayResultCallback& user;
    int child;
    ChildResult(btCollisionWorld::RayResultCallback& u, int i) : user(u), child(i) {
        // Start from the user's limit, so the child's test already skips hits beyond the best one.
        m_closestHitFraction = u.m_closestHitFraction;
        m_flags = u.m_flags;
    }
    bool needsCollision(btBroadphaseProxy* p) const override { return user.needsCollision(p); }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        btCollisionWorld::LocalShapeInfo info{-1, child};
        // A test that filled in its own shape info keeps it. `info` lives on this stack frame, so
        // the pointer holds only during the call below.
        if (!r.m_localShapeInfo) r.m_localShapeInfo = &info;
        const btScalar result = user.addSingleResult(r, normalInWorldSpace);
        m_closestHitFraction = user.m_closestHitFraction;
        return result;
    }
};

struct Caster : btBroadphaseRayCallback {
    const btVector3 from, to;
    const btTransform fromT, toT;
    btCollisionWorld::RayResultCallback& result;

    Caster(const btVector3& a, const btVector3& b, btCollisionWorld::RayResultCallback& cb)
        : from(a), to(b), fromT(btQuaternion::getIdentity(), a), toT(btQuaternion::getIdentity(), b), result(cb) {
        // The broadphase reads these inherited fields to cull bounds. m_lambda_max comes out as
        // the segment's length: 10 for a cast from the origin to (0, 0, 10).
        btVector3 dir = b - a;
        dir.normalize();
        for (int i = 0; i < 3; ++i) {
            m_rayDirectionInverse[i] = dir[i] == 0 ? BT_LARGE_FLOAT : 1 / dir[i];
            m_signs[i] = m_rayDirectionInverse[i] < 0;
        }
        m_lambda_max = dir.dot(b - a);
    }

    void box(const btCollisionObject* object, const btBoxShape& shape, const btTransform& at, int child) {
        const btTransform inv = at.inverse();
        btScalar fraction;
        btVector3 normal;
        // A rigid transform keeps fractions along the segment, so only the normal has to be turned
        // back to world axes.
        if (!enterBox(shape.getHalfExtentsWithMargin(), inv * from, inv * to, fraction, normal)) return;
        if (fraction > result.m_closestHitFraction) return;
        btCollisionWorld::LocalShapeInfo info{-1, child};
        btCollisionWorld::LocalRayResult hit(object, child >= 0 ? &info : nullptr, at.getBasis() * normal, fraction);
        result.addSingleResult(hit, true);
    }

    bool process(const btBroadphaseProxy* proxy) override {
        // Nothing can be nearer than a hit at the very start.
        if (result.m_closestHitFraction == 0) return false;
        auto* object = static_cast<btCollisionObject*>(proxy->m_clientObject);
        if (!result.needsCollision(object->getBroadphaseHandle())) return true;
        const btCollisionShape* shape = object->getCollisionShape();
        const btTransform& at = object->getWorldTransform();
        if (shape->getShapeType() == BOX_SHAPE_PROXYTYPE) {
            box(object, *static_cast<const btBoxShape*>(shape), at, -1);
        } else if (shape->isCompound()) {
            const auto* compound = static_cast<const btCompoundShape*>(shape);
            for (int i = 0; i < compound->getNumChildShapes(); ++i) {
                const btCollisionShape* child = compound->getChildShape(i);
                const btTransform childAt = at * compound->getChildTransform(i);
                if (child->getShapeType() == BOX_SHAPE_PROXYTYPE) {
                    box(object, *static_cast<const btBoxShape*>(child), childAt, i);
                } else {
                    // Bullet's single test does not know which child it was given, so the wrapper
                    // adds the index; box() takes it directly.
                    ChildResult forward(result, i);
                    btCollisionWorld::rayTestSingle(fromT, toT, object, child, childAt, forward);
                }
            }
        } else {
            btCollisionWorld::rayTestSingle(fromT, toT, object, shape, at, result);
        }
        return true;
    }
};

} // namespace

void castRay(const btCollisionWorld& world, const btVector3& from, const btVector3& to,
             btCollisionWorld::RayResultCallback& callback) {
    Caster caster(from, to, callback);
    const_cast<btCollisionWorld&>(world).getBroadphase()->rayTest(from, to, caster);
}

} // namespace engine::physics_detail
