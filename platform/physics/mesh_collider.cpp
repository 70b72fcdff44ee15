/*
 * Describes a mesh to the shape comparison by its address, counts and revision, and finds its
 * local box by scanning every vertex.
 */
#include "platform/physics/mesh_collider.h"
#include "platform/engine/reflect.h"

namespace engine {

void MeshCollider::setMesh(std::shared_ptr<Mesh> mesh) {
    sharedMesh = std::move(mesh);
    ++meshRevision_;
}

Collider::ShapeSignature MeshCollider::signature() const {
    ShapeSignature s;
    s.data = sharedMesh.get();
    // Moving vertices in place keeps the pointer and both counts, so only the revision shows that
    // change.
    s.revision = meshRevision_;
    s.values[0] = convex ? 1.0f : 0.0f;
    s.values[1] = sharedMesh ? float(sharedMesh->positions.size()) : 0.0f;
    s.values[2] = sharedMesh ? float(sharedMesh->indices.size()) : 0.0f;
    s.values[7] = isTrigger ? 1.0f : 0.0f;
    return s;
}

Bounds MeshCollider::localBounds() const {
    // Without vertices the result is a zero-sized box at the origin, and positions[0] is never
    // read.
    if (!sharedMesh || sharedMesh->positions.empty()) return {};
    Vec3 lo = sharedMesh->positions[0], hi = lo;
    for (const Vec3& p : sharedMesh->positions) {
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
    return {(lo + hi) * 0.5f, (hi - lo) * 0.5f};
}

void MeshCollider::bind(TypeBuilder<MeshCollider>& t) {
    t.field("sharedMesh", &MeshCollider::sharedMesh).field("convex", &MeshCollider::convex);
}

} // namespace engine
