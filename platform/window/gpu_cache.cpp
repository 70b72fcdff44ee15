#include "platform/window/gpu_cache.h"

#include "platform/render/content_cache.h"
#include "platform/render/content_generators.h"

#include <algorithm>
#include <vector>

namespace window {

namespace {
// One interleaved vertex: position, normal, uv.
struct Vertex {
    // Attribute offsets are 0, 12 and 24 bytes in a 32-byte stride; upload() describes this layout
    // to OpenGL.
    float position[3];
    float normal[3];
    float uv[2];
};
} // namespace

GLuint uploadTexture(int width, int height, const uint8_t* rgba, bool mipmaps) {
    GLuint id = 0;
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    // Without mipmaps the filter below must be plain GL_LINEAR: a mipmap filter would leave the
    // texture incomplete.
    if (mipmaps) glGenerateMipmap(GL_TEXTURE_2D);
    // One mipmap level a sample: blending two levels costs a software renderer dearly for little.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, mipmaps ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    return id;
}

GpuCache::GpuCache() {
    const uint8_t white[4] = {255, 255, 255, 255};
    white_ = uploadTexture(1, 1, white, false);
}

GpuCache::~GpuCache() {
    for (auto& [key, e] : meshes_) free(e.gpu);
    for (auto& [key, e] : textures_) glDeleteTextures(1, &e.id);
    glDeleteTextures(1, &white_);
}

void GpuCache::free(GpuMesh& m) {
    glDeleteVertexArrays(1, &m.vao);
    glDeleteBuffers(1, &m.vertexBuffer);
    glDeleteBuffers(1, &m.indexBuffer);
    m = {};
}

void GpuCache::upload(const engine::Mesh& mesh, GpuMesh& out) {
    const size_t n = mesh.positions.size();
    std::vector<Vertex> vertices(n);
    // An empty mesh keeps both corners at zero, so its bounds are a point at the origin.
    engine::Vec3 lo(0), hi(0);
    for (size_t i = 0; i < n; ++i) {
        const engine::Vec3& p = mesh.positions[i];
        const engine::Vec3 nrm = i < mesh.normals.size() ? mesh.normals[i] : engine::kUp;
        const engine::Vec2 uv = i < mesh.uvs.size() ? mesh.uvs[i] : engine::Vec2(0);
        vertices[i] = {{p.x, p.y, p.z}, {nrm.x, nrm.y, nrm.z}, {uv.x, uv.y}};
        // The first vertex seeds the box; starting from zero would stretch a mesh spanning x 10 to
        // 12 back to 0.
        lo = i ? glm::min(lo, p) : p;
        hi = i ? glm::max(hi, p) : p;
    }
    // Indices past the vertex list would read outside the buffer: drop those triangles.
    std::vector<uint32_t> indices;
    indices.reserve(mesh.indices.size());
    // A trailing partial triangle is ignored: with 7 indices, t takes 0 and 3, then 6 + 2 fails
    // the test.
    for (size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
        const uint32_t a = mesh.indices[t], b = mesh.indices[t + 1], c = mesh.indices[t + 2];
        if (a < n && b < n && c < n) indices.insert(indices.end(), {a, b, c});
    }
    out.boundsCenter = (lo + hi) * 0.5f;
    // Half the box's diagonal: corners (-1,-1,-1) and (1,1,1) give about 1.73, enough to enclose
    // every vertex.
    out.boundsRadius = glm::length(hi - lo) * 0.5f;
    out.indexCount = GLsizei(indices.size());

    glGenVertexArrays(1, &out.vao);
    glBindVertexArray(out.vao);
    glGenBuffers(1, &out.vertexBuffer);
    glBindBuffer(GL_ARRAY_BUFFER, out.vertexBuffer);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertices.size() * sizeof(Vertex)), vertices.data(), GL_STATIC_DRAW);
    glGenBuffers(1, &out.indexBuffer);
    // The vertex array records this binding, so it must be bound first and unbound before other
    // code binds index buffers.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, out.indexBuffer);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * sizeof(uint32_t)), indices.data(), GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, normal)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, uv)));
    glBindVertexArray(0);
    ++meshUploads_;
}

const GpuMesh* GpuCache::mesh(const std::shared_ptr<engine::Mesh>& mesh) {
    if (!mesh) return nullptr;
    auto it = meshes_.find(mesh.get());
    // An expired reference locks to null, which also differs from the live mesh, so a reused
    // address lands here.
    if (it != meshes_.end() && it->second.asset.lock() != mesh) {
        free(it->second.gpu);
        meshes_.erase(it);
        it = meshes_.end();
    }
    if (it == meshes_.end()) {
        it = meshes_.emplace(mesh.get(), MeshEntry{mesh, {}, nullptr, false}).first;
        upload(*mesh, it->second.gpu);
    }
    // A mesh without triangles keeps its entry, so later calls return null without uploading
    // again.
    return it->second.gpu.indexCount > 0 ? &it->second.gpu : nullptr;
}

// The returned reference points into the map entry: it survives rehashing but not the entry's
// removal.
const std::shared_ptr<engine::Mesh>& GpuCache::distant(const std::shared_ptr<engine::Mesh>& mesh) {
    static const std::shared_ptr<engine::Mesh> none;
    if (!mesh || mesh->distantName.empty()) return none;
    auto it = meshes_.find(mesh.get());
    if (it == meshes_.end() || it->second.asset.lock() != mesh) {
        this->mesh(mesh); // the entry that keeps the stand-in
        it = meshes_.find(mesh.get());
    }
    MeshEntry& e = it->second;
    if (!e.distantLooked) {
        // Marked before the lookup, so a null result is remembered too.
        e.distantLooked = true;
        // Through the process's cache: every copy of a car, in every window, shares one.
        const std::string& name = mesh->distantName;
        e.distant = engine::content::ContentCache::process().get<engine::Mesh>(name, [&] { return engine::content::makeMesh(name); });
        // A mesh holding itself here would never expire, and its entry would never be swept.
        if (e.distant == mesh) e.distant = nullptr;
    }
    return e.distant;
}

GLuint GpuCache::texture(const std::shared_ptr<engine::Texture>& texture) {
    if (!texture) return white_;
    auto it = textures_.find(texture.get());
    if (it != textures_.end() && it->second.asset.lock() != texture) {
        glDeleteTextures(1, &it->second.id);
        textures_.erase(it);
        it = textures_.end();
    }
    if (it == textures_.end()) {
        const engine::Texture& t = *texture;
        const bool valid = t.width > 0 && t.height > 0 && t.pixels().size() >= size_t(t.width) * size_t(t.height) * 4;
        const GLuint id = valid ? uploadTexture(t.width, t.height, t.pixels().data()) : 0;
        // Invalid pixels are remembered as id 0, so they are not checked again while the asset
        // lives.
        it = textures_.emplace(texture.get(), TextureEntry{texture, id}).first;
        if (valid) ++textureUploads_;
    }
    // White is substituted on return, not stored, so removing an entry never deletes the shared
    // texture.
    return it->second.id ? it->second.id : white_;
}

void GpuCache::releaseUnused() {
    for (auto it = meshes_.begin(); it != meshes_.end();) {
        if (!it->second.asset.expired()) { ++it; continue; }
        free(it->second.gpu);
        it = meshes_.erase(it);
    }
    for (auto it = textures_.begin(); it != textures_.end();) {
        if (!it->second.asset.expired()) { ++it; continue; }
        glDeleteTextures(1, &it->second.id);
        it = textures_.erase(it);
    }
}

} // namespace window
