/*
 * Bakes the current bone pose into a plain mesh by copying the shared mesh and then moving each
 * vertex that has a usable bone.
 */
#include "platform/render/skinned_mesh_renderer.h"
#include "platform/engine/reflect.h"

namespace engine {

void SkinnedMeshRenderer::BakeMesh(Mesh& out) const {
    // `out` must not be the shared mesh itself, because it is emptied before the copy.
    out.positions.clear();
    out.normals.clear();
    out.uvs.clear();
    out.indices.clear();
    if (!sharedMesh) {
        out.computeBounds();
        return;
    }
    out.positions = sharedMesh->positions;
    out.normals = sharedMesh->normals;
    out.uvs = sharedMesh->uvs;
    out.indices = sharedMesh->indices;
    const Mat4 toOwn = glm::inverse(object().localToWorld());
    for (size_t v = 0; v < out.positions.size(); ++v) {
        const int b = v < vertexBones.size() ? vertexBones[v] : -1;
        if (b < 0 || size_t(b) >= bones.size()) continue;
        SceneObject* bone = bones[size_t(b)].get();
        if (!bone) continue;
        // Goes from bone space to world space and then into this renderer's space.
        const Mat4 boneToOwn = toOwn * bone->localToWorld();
        out.positions[v] = Vec3(boneToOwn * Vec4(out.positions[v], 1));
        // The w of 0 leaves the bone's translation out of the normal, and normalizing removes any
        // scale.
        if (v < out.normals.size()) out.normals[v] = glm::normalize(Vec3(boneToOwn * Vec4(out.normals[v], 0)));
    }
    out.computeBounds();
}

void SkinnedMeshRenderer::bind(engine::TypeBuilder<SkinnedMeshRenderer>& t) {
    t.field("sharedMesh", &SkinnedMeshRenderer::sharedMesh).field("bones", &SkinnedMeshRenderer::bones)
     .field("vertexBones", &SkinnedMeshRenderer::vertexBones);
}

} // namespace engine
