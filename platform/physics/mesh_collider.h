#pragma once
// MeshCollider: a collider shaped by a mesh asset or a mesh built at run time. A static one may
// be any triangle mesh; on a Rigidbody it must be convex (its convex hull is used).
#include "platform/physics/collider.h"

#include <memory>

namespace engine {

class MeshCollider : public Collider {
public:
    std::shared_ptr<Mesh> sharedMesh;
    bool convex = false;

    // Call after changing the mesh's vertices in place so the shape is rebuilt next step.
    void refreshMesh() { ++meshRevision_; }
    // Sets the mesh and rebuilds the shape next step.
    void setMesh(std::shared_ptr<Mesh> mesh);

    ShapeSignature signature() const override;
    Bounds localBounds() const override;
    static void bind(TypeBuilder<MeshCollider>& t);

private:
    uint64_t meshRevision_ = 0;
};

} // namespace engine
