/*
 * Turns a collider's settings into a Bullet shape with its offset and volume. buildShape picks a
 * builder by the collider's dynamic type, and each builder works the scale into the dimensions or
 * vertices themselves. Unusable settings do not throw: the builder returns early with `problem`
 * filled in and no shape. A mesh replaced by its hull has both a problem and a shape, so test the
 * shape, not the message, to see whether a result is usable.
 */
#include "platform/physics/shape_factory.h"

#include "platform/physics/bt_convert.h"
#include "platform/physics/mesh_collider.h"

#include <btBulletCollisionCommon.h>

#include <cmath>
#include <numbers>
#include <sstream>

namespace engine::physics_detail {
namespace {

std::string describe(const Vec3& v) {
    std::ostringstream s;
    s << "(" << v.x << ", " << v.y << ", " << v.z << ")";
    return s.str();
}

bool finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

BuiltShape box(const BoxCollider& c, const Vec3& scale) {
    BuiltShape out;
    // The offset keeps the sign of the scale while the size drops it: at scale -2, centre 1 and
    // size 1 become offset -2 and size 2.
    out.offset = c.center * scale;
    const Vec3 size = c.size * glm::abs(scale); // a mirrored object keeps its box
    // The finite checks are needed beside the comparisons, because NaN <= 0 is false and would
    // pass.
    if (!finite(size) || !finite(c.center) || size.x <= 0 || size.y <= 0 || size.z <= 0) {
        out.problem = "BoxCollider size must be positive and finite, got " + describe(c.size) + " at scale " + describe(scale);
        return out;
    }
    // Bullet takes half extents. The margin set below is a fifth of the thinnest side up to 0.04:
    // a side of 0.1 gets 0.02, and sides from 0.2 up get the full 0.04.
    out.shape = std::make_unique<btBoxShape>(toBt(size * 0.5f));
    // Bullet keeps the margin inside a box; thin boxes need a thinner one.
    out.shape->setMargin(std::min(0.04f, 0.2f * std::min({size.x, size.y, size.z})));
    out.volume = size.x * size.y * size.z;
    return out;
}

BuiltShape sphere(const SphereCollider& c, const Vec3& scale) {
    BuiltShape out;
    out.offset = c.center * scale;
    const Vec3 s = glm::abs(scale);
    // A sphere cannot be stretched, so the largest axis decides: radius 0.5 at scale (1, 3, 2)
    // becomes 1.5.
    const float r = c.radius * std::max({s.x, s.y, s.z});
    if (!std::isfinite(r) || !finite(c.center) || r <= 0) {
        out.problem = "SphereCollider radius must be positive and finite, got " + std::to_string(c.radius);
        return out;
    }
    out.shape = std::make_unique<btSphereShape>(r);
    out.volume = 4.0f / 3.0f * std::numbers::pi_v<float> * r * r * r;
    return out;
}

BuiltShape capsule(const CapsuleCollider& c, const Vec3& scale) {
    BuiltShape out;
    out.offset = c.center * scale;
    // Checked first because the direction is used below as an index into the scale.
    if (c.direction < 0 || c.direction > 2) {
        out.problem = "CapsuleCollider direction must be 0 (X), 1 (Y) or 2 (Z), got " + std::to_string(c.direction);
        return out;
    }
    const Vec3 s = glm::abs(scale);
    const int a = c.direction;
    // The radius follows the larger of the two axes across the capsule; for direction 1 these are
    // 2 and 0.
    const float across = std::max(s[(a + 1) % 3], s[(a + 2) % 3]);
    const float r = c.radius * across;
    const float h = c.height * s[a];
    if (!std::isfinite(r) || !std::isfinite(h) || !finite(c.center) || r <= 0 || h < 0) {
        out.problem = "CapsuleCollider needs a positive radius and a height of at least 0, got radius " +
                      std::to_string(c.radius) + " and height " + std::to_string(c.height);
        return out;
    }
    // `height` includes both caps, while Bullet wants only the straight part: radius 0.5 and
    // height 2 leave 1, and height 0.8 leaves 0.
    const float cylinder = std::max(0.0f, h - 2 * r); // a capsule shorter than its caps is a sphere
    if (a == 0) out.shape = std::make_unique<btCapsuleShapeX>(r, cylinder);
    else if (a == 1) out.shape = std::make_unique<btCapsuleShape>(r, cylinder);
    else out.shape = std::make_unique<btCapsuleShapeZ>(r, cylinder);
    out.volume = std::numbers::pi_v<float> * r * r * (cylinder + 4.0f / 3.0f * r);
    return out;
}

BuiltShape mesh(const MeshCollider& c, const Vec3& scale, bool movable) {
    BuiltShape out;
    const Mesh* m = c.sharedMesh.get();
    if (!m) {
        out.problem = "MeshCollider has no mesh";
        return out;
    }
    const std::string named = "MeshCollider mesh \"" + m->name() + "\"";
    if (m->positions.empty()) {
        out.problem = named + " has no vertices";
        return out;
    }
    for (const Vec3& p : m->positions)
        if (!finite(p)) {
            out.problem = named + " has a vertex that is not a finite number";
            return out;
        }
    // Inverted bounds, so the first vertex sets both. Scaling before min and max keeps them in
    // order under a negative scale.
    Vec3 lo(INFINITY), hi(-INFINITY);
    for (const Vec3& p : m->positions) {
        lo = glm::min(lo, p * scale);
        hi = glm::max(hi, p * scale);
    }
    const Vec3 ext = hi - lo;
    // The bounding box stands in for the real volume. The floor gives flat meshes some weight: a
    // 10 by 10 plane counts as 1, not 0.
    out.volume = std::max(ext.x, 0.01f) * std::max(ext.y, 0.01f) * std::max(ext.z, 0.01f);

    // Bullet's triangle mesh shape is meant for static geometry, so anything that may move gets a
    // hull.
    const bool useHull = c.convex || movable;
    if (useHull) {
        if (!c.convex) out.problem = named + " is on a Rigidbody but not marked convex; its convex hull is used";
        auto hull = std::make_unique<btConvexHullShape>();
        // `false` puts off the bounds update, which would otherwise run for every vertex;
        // recalcLocalAabb must then follow the loop.
        for (const Vec3& p : m->positions) hull->addPoint(toBt(p * scale), false);
        hull->recalcLocalAabb();
        hull->setMargin(0.01f);
        out.shape = std::move(hull);
        return out;
    }
    // Only the triangle path reads indices, so a hull is built even when they are unusable.
    if (m->indices.size() < 3 || m->indices.size() % 3 != 0) {
        out.problem = named + " needs triangles (a multiple of 3 indices), has " + std::to_string(m->indices.size()) + " indices";
        return out;
    }
    auto tris = std::make_unique<btTriangleMesh>(true, false);
    for (size_t i = 0; i < m->indices.size(); i += 3) {
        const uint32_t a = m->indices[i], b = m->indices[i + 1], d = m->indices[i + 2];
        // Must come before the lookups below. With 4 vertices, index 4 is already out of range.
        if (std::max({a, b, d}) >= m->positions.size()) {
            out.problem = named + " has index " + std::to_string(std::max({a, b, d})) + " past its " +
                          std::to_string(m->positions.size()) + " vertices";
            return out;
        }
        tris->addTriangle(toBt(m->positions[a] * scale), toBt(m->positions[b] * scale), toBt(m->positions[d] * scale));
    }
    // The shape keeps a plain pointer to the triangles, so they are handed to out.mesh to live as
    // long as it does; moving the unique_ptr does not change their address.
    out.shape = std::make_unique<btBvhTriangleMeshShape>(tris.get(), true);
    out.mesh = std::move(tris);
    return out;
}

} // namespace

BuiltShape buildShape(const Collider& collider, const Vec3& scale, bool movable) {
    if (auto* b = dynamic_cast<const BoxCollider*>(&collider)) return box(*b, scale);
    if (auto* s = dynamic_cast<const SphereCollider*>(&collider)) return sphere(*s, scale);
    if (auto* c = dynamic_cast<const CapsuleCollider*>(&collider)) return capsule(*c, scale);
    if (auto* m = dynamic_cast<const MeshCollider*>(&collider)) return mesh(*m, scale, movable);
    // No builder matched: the shape stays null and the message names the type.
    BuiltShape out;
    out.problem = "unknown collider type " + collider.type().name;
    return out;
}

} // namespace engine::physics_detail
