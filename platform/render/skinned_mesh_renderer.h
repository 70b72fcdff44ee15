#pragma once
// An animated mesh: each vertex rides on one bone (a scene object the model's animation moves),
// its position and normal given in that bone's space. BakeMesh freezes the current pose into a
// plain mesh in the renderer's own space, e.g. for a collider.
#include "platform/engine/engine.h"
#include "platform/render/mesh_renderer.h"

#include <memory>
#include <vector>

namespace engine {

class SkinnedMeshRenderer : public Renderer {
public:
    std::shared_ptr<Mesh> sharedMesh;
    std::vector<Ref<SceneObject>> bones;
    // Bone index per vertex; a missing, negative or dangling one leaves the vertex in the
    // renderer's own space.
    std::vector<int> vertexBones;

    // Overwrites `out` with the current pose (empty when there is no mesh).
    void BakeMesh(Mesh& out) const;

    static void bind(engine::TypeBuilder<SkinnedMeshRenderer>& t);
};

} // namespace engine
