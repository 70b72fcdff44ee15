/*
 * Works out where a collider is and how large, and condenses its settings into a signature that
 * can be compared for edits. World bounds come from the built shape once the physics world has
 * placed it; before that, the local box supplied by the concrete shape class is carried through
 * the object's matrix. Enabling and disabling are passed on to the world's BulletPhysics, and do
 * nothing in a world without one.
 */
#include "platform/physics/collider.h"

#include "platform/physics/bt_convert.h"
#include "platform/physics/bullet_physics.h"
#include "platform/physics/rigidbody.h"
#include "platform/engine/reflect.h"

#include <algorithm>
#include <numbers>

namespace engine {

using namespace physics_detail;

// Points exactly on the surface count as inside.
bool Bounds::contains(const Vec3& p) const {
    return glm::all(glm::lessThanEqual(glm::abs(p - center), extents));
}

bool Bounds::intersects(const Bounds& o) const {
    return glm::all(glm::lessThanEqual(glm::abs(center - o.center), extents + o.extents));
}

Rigidbody* Collider::attachedRigidbody() const { return bodyLookup_.find(object()); }

namespace {

Bounds fromAabb(const btVector3& lo, const btVector3& hi) {
    return Bounds{toVec((lo + hi) * 0.5f), toVec((hi - lo) * 0.5f)};
}

} // namespace

Bounds Collider::bounds() const {
    if (auto* physics = BulletPhysics::of(world()))
        if (const ColliderRecord* r = physics->recordOf(*this)) {
            btVector3 lo, hi;
            if (r->object) {
                r->built.shape->getAabb(r->object->getWorldTransform(), lo, hi);
                return fromAabb(lo, hi);
            }
            // A collider under a body has no collision object of its own, so it is found through
            // its slot in the compound. The index is checked against the current child count
            // before it is used.
            if (r->owner && r->owner->inWorld && r->childIndex >= 0 && r->owner->compound &&
                r->childIndex < r->owner->compound->getNumChildShapes()) {
                // The child transform is relative to the body, so the body's transform goes on the
                // left.
                const btTransform t = r->owner->body->getWorldTransform() * r->owner->compound->getChildTransform(r->childIndex);
                r->built.shape->getAabb(t, lo, hi);
                return fromAabb(lo, hi);
            }
        }
    // Not simulated yet: the shape's own extent where the object stands.
    const Bounds local = localBounds();
    const Mat4 m = object().localToWorld();
    // Starting inverted lets the first corner set both limits.
    Vec3 lo(INFINITY), hi(-INFINITY);
    for (int i = 0; i < 8; ++i) {
        // Each bit of i picks a side on one axis: i = 5 gives +x, -y, +z. All eight corners are
        // needed because rotation can make any of them the outermost.
        const Vec3 corner = local.center + local.extents * Vec3(i & 1 ? 1 : -1, i & 2 ? 1 : -1, i & 4 ? 1 : -1);
        const Vec3 w = Vec3(m * Vec4(corner, 1));
        lo = glm::min(lo, w);
        hi = glm::max(hi, w);
    }
    return Bounds{(lo + hi) * 0.5f, (hi - lo) * 0.5f};
}

void Collider::onEnable() {
    if (auto* physics = BulletPhysics::of(world())) physics->colliderEnabled(*this);
}

void Collider::onDisable() {
    if (auto* physics = BulletPhysics::of(world())) physics->colliderDisabled(*this);
}

void Collider::bind(TypeBuilder<Collider>& t) { t.field("isTrigger", &Collider::isTrigger); }

// ---------------------------------------------------------------- shapes

Collider::ShapeSignature BoxCollider::signature() const {
    // The trigger flag sits in the last slot, so switching it changes the signature just as a new
    // size does.
    return {{center.x, center.y, center.z, size.x, size.y, size.z, 0, isTrigger ? 1.0f : 0.0f}};
}
// A negative size would give negative extents, hence the absolute value.
Bounds BoxCollider::localBounds() const { return {center, glm::abs(size) * 0.5f}; }
void BoxCollider::bind(TypeBuilder<BoxCollider>& t) { t.field("center", &BoxCollider::center).field("size", &BoxCollider::size); }

Collider::ShapeSignature SphereCollider::signature() const {
    return {{center.x, center.y, center.z, radius, 0, 0, 0, isTrigger ? 1.0f : 0.0f}};
}
Bounds SphereCollider::localBounds() const { return {center, Vec3(std::abs(radius))}; }
void SphereCollider::bind(TypeBuilder<SphereCollider>& t) {
    t.field("center", &SphereCollider::center).field("radius", &SphereCollider::radius);
}

Collider::ShapeSignature CapsuleCollider::signature() const {
    return {{center.x, center.y, center.z, radius, height, float(direction), 0, isTrigger ? 1.0f : 0.0f}};
}
Bounds CapsuleCollider::localBounds() const {
    Vec3 e(std::abs(radius));
    // Height includes the caps, so the half-length is never below the radius: radius 0.5 gives 1
    // at height 2, but 0.5 at height 0.6. A direction outside 0 to 2 would index past the vector,
    // so it leaves a cube of the radius.
    if (direction >= 0 && direction <= 2) e[direction] = std::max(std::abs(radius), std::abs(height) * 0.5f);
    return {center, e};
}
void CapsuleCollider::bind(TypeBuilder<CapsuleCollider>& t) {
    t.field("center", &CapsuleCollider::center)
        .field("radius", &CapsuleCollider::radius)
        .field("height", &CapsuleCollider::height)
        .field("direction", &CapsuleCollider::direction);
}

} // namespace engine
