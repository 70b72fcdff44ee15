#pragma once
// Meshes and textures on the GPU, uploaded the first time they are drawn and kept for as long as
// their asset lives. Entries are keyed by the asset's address and remember the asset weakly, so
// an address reused by a new asset is never mistaken for the old one.
#include "platform/engine/asset.h"

#include <epoxy/gl.h>

#include <cstddef>
#include <memory>
#include <unordered_map>

namespace window {

struct GpuMesh {
    GLuint vao = 0, vertexBuffer = 0, indexBuffer = 0;
    GLsizei indexCount = 0;
    engine::Vec3 boundsCenter{0};
    float boundsRadius = 0; // of a sphere around the mesh, in the mesh's own units
};

class GpuCache {
public:
    GpuCache();
    ~GpuCache();
    GpuCache(const GpuCache&) = delete;
    GpuCache& operator=(const GpuCache&) = delete;

    // Null for a mesh without triangles.
    const GpuMesh* mesh(const std::shared_ptr<engine::Mesh>& mesh);
    // The mesh's coarser stand-in (Mesh::distantName), made the first time it is asked for and
    // kept while the mesh lives; null if it names none.
    const std::shared_ptr<engine::Mesh>& distant(const std::shared_ptr<engine::Mesh>& mesh);
    // A plain white texture for null, so untextured materials draw their colour.
    GLuint texture(const std::shared_ptr<engine::Texture>& texture);
    GLuint whiteTexture() const { return white_; }

    // Frees what belongs to assets that no longer exist; cheap enough to call once a second.
    void releaseUnused();

    size_t meshUploads() const { return meshUploads_; }
    size_t textureUploads() const { return textureUploads_; }
    size_t liveMeshes() const { return meshes_.size(); }
    size_t liveTextures() const { return textures_.size(); }

private:
    struct MeshEntry {
        std::weak_ptr<engine::Mesh> asset;
        GpuMesh gpu;
        std::shared_ptr<engine::Mesh> distant; // kept while the mesh lives
        bool distantLooked = false;
    };
    struct TextureEntry {
        std::weak_ptr<engine::Texture> asset;
        GLuint id = 0;
    };
    static void free(GpuMesh& m);
    void upload(const engine::Mesh& mesh, GpuMesh& out);

    std::unordered_map<const engine::Mesh*, MeshEntry> meshes_;
    std::unordered_map<const engine::Texture*, TextureEntry> textures_;
    GLuint white_ = 0;
    size_t meshUploads_ = 0, textureUploads_ = 0;
};

// Uploads RGBA pixels (row 0 first) as a mipmapped, repeating texture.
GLuint uploadTexture(int width, int height, const uint8_t* rgba, bool mipmaps = true);

} // namespace window
