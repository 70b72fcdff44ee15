#pragma once
// Builds generated meshes: vertices with normals and uvs, triangles facing the way their normals
// point, and the few primitive shapes several generators share.
//
// Winding: seen from outside, a face's corners run clockwise, the left-handed convention that
// goes with +Z forward; a GL renderer sets glFrontFace(GL_CW). Every face is oriented from its
// normals when it is added, so the shapes only say where the outside is.
#include "platform/engine/asset.h"

#include <cmath>
#include <memory>
#include <string>

namespace engine::content {

constexpr float kTau = 6.2831853f;

class MeshBuilder {
public:
    explicit MeshBuilder(const std::string& name) : mesh_(std::make_shared<Mesh>(name)) {}

    size_t vertexCount() const { return mesh_->positions.size(); }

    uint32_t vertex(const Vec3& p, const Vec3& n, const Vec2& uv) {
        mesh_->positions.push_back(p);
        mesh_->normals.push_back(glm::normalize(n));
        mesh_->uvs.push_back(uv);
        return uint32_t(mesh_->positions.size() - 1);
    }

    // Adds the triangle facing the way its vertex normals point; degenerate ones (at a pole) are skipped.
    void face(uint32_t a, uint32_t b, uint32_t c) {
        const auto& p = mesh_->positions;
        const auto& n = mesh_->normals;
        const Vec3 cross = glm::cross(p[b] - p[a], p[c] - p[a]);
        if (glm::dot(cross, cross) < 1e-14f) return;
        if (glm::dot(cross, n[a] + n[b] + n[c]) < 0) std::swap(b, c);
        mesh_->indices.insert(mesh_->indices.end(), {a, b, c});
    }

    // A flat rectangle around `centre` spanned by the half-extents `along` and `across`.
    void quad(const Vec3& centre, const Vec3& along, const Vec3& across, const Vec3& outward) {
        const uint32_t a = vertex(centre - along - across, outward, {0, 0});
        const uint32_t b = vertex(centre + along - across, outward, {1, 0});
        const uint32_t c = vertex(centre + along + across, outward, {1, 1});
        const uint32_t d = vertex(centre - along + across, outward, {0, 1});
        face(a, b, c);
        face(a, c, d);
    }

    void box(const Vec3& lo, const Vec3& hi) {
        const Vec3 c = (lo + hi) * 0.5f, h = (hi - lo) * 0.5f;
        const Vec3 x(h.x, 0, 0), y(0, h.y, 0), z(0, 0, h.z);
        quad(c + x, y, z, kRight);
        quad(c - x, y, z, -kRight);
        quad(c + y, x, z, kUp);
        quad(c - y, x, z, -kUp);
        quad(c + z, x, y, kForward);
        quad(c - z, x, y, -kForward);
    }

    // A closed cylinder around `axis` (unit), from -height/2 to +height/2.
    void cylinder(int segments, float radius, float height, const Vec3& axis, const Vec3& side) {
        const Vec3 other = glm::cross(axis, side);
        const Vec3 top = axis * (height * 0.5f);
        auto ring = [&](int i) {
            const float a = kTau * float(i) / float(segments);
            return side * std::cos(a) + other * std::sin(a);
        };
        for (int i = 0; i < segments; ++i) {
            const Vec3 r0 = ring(i), r1 = ring(i + 1);
            const float u0 = float(i) / float(segments), u1 = float(i + 1) / float(segments);
            const uint32_t b0 = vertex(r0 * radius - top, r0, {u0, 0}), t0 = vertex(r0 * radius + top, r0, {u0, 1});
            const uint32_t b1 = vertex(r1 * radius - top, r1, {u1, 0}), t1 = vertex(r1 * radius + top, r1, {u1, 1});
            face(b0, t0, b1);
            face(b1, t0, t1);
        }
        cap(segments, radius, top, axis, ring);
        cap(segments, radius, -top, -axis, ring);
    }

    template <class Ring>
    void cap(int segments, float radius, const Vec3& centre, const Vec3& outward, Ring&& ring) {
        const uint32_t mid = vertex(centre, outward, {0.5f, 0.5f});
        auto uv = [&](int i) {
            const float a = kTau * float(i) / float(segments);
            return Vec2(0.5f + 0.5f * std::cos(a), 0.5f + 0.5f * std::sin(a));
        };
        for (int i = 0; i < segments; ++i) {
            const uint32_t a = vertex(centre + ring(i) * radius, outward, uv(i));
            const uint32_t b = vertex(centre + ring(i + 1) * radius, outward, uv(i + 1));
            face(mid, a, b);
        }
    }

    std::shared_ptr<Mesh> take() {
        mesh_->computeBounds();
        return std::move(mesh_);
    }

private:
    std::shared_ptr<Mesh> mesh_;
};

} // namespace engine::content
