// Meshes by name; the grammar is in content_generators.h.
//
// Winding: seen from outside, a face's corners run clockwise, the left-handed convention that
// goes with +Z forward; a GL renderer sets glFrontFace(GL_CW). Every face is oriented from its
// normals when it is added, so the shapes below only say where the outside is.
#include "platform/render/content_generators.h"
#include "platform/render/name_grammar.h"

#include <cmath>

namespace engine::content {

namespace {

constexpr float kTau = 6.2831853f;

// Collects vertices and triangles into one mesh. Corners go in through vertex(), whose returned
// indices are then passed to face(), and take() comes last because it moves the mesh out and
// leaves the builder without one.
class MeshBuilder {
public:
    explicit MeshBuilder(const std::string& name) : mesh_(std::make_shared<Mesh>(name)) {}

    uint32_t vertex(const Vec3& p, const Vec3& n, const Vec2& uv) {
        mesh_->positions.push_back(p);
        // The normal may have any length except zero, which cannot be normalized. The three arrays
        // grow together, so one index serves them all.
        mesh_->normals.push_back(glm::normalize(n));
        mesh_->uvs.push_back(uv);
        return uint32_t(mesh_->positions.size() - 1);
    }

    // Adds the triangle facing the way its vertex normals point; degenerate ones (at a pole) are skipped.
    void face(uint32_t a, uint32_t b, uint32_t c) {
        const auto& p = mesh_->positions;
        const auto& n = mesh_->normals;
        // The cross product's length is twice the triangle's area, and its direction shows which
        // way the present corner order faces.
        const Vec3 cross = glm::cross(p[b] - p[a], p[c] - p[a]);
        // A tolerance, not a test for zero: at a sphere's bottom pole the float sine is only
        // nearly zero, so corners that should coincide differ slightly.
        if (glm::dot(cross, cross) < 1e-14f) return;
        // For the "quad" mesh the first cross product is (0, 0, 1) and the summed normals are (0,
        // 0, -3). The dot product is -3, so b and c swap.
        if (glm::dot(cross, n[a] + n[b] + n[c]) < 0) std::swap(b, c);
        mesh_->indices.insert(mesh_->indices.end(), {a, b, c});
    }

    // A flat rectangle around `centre` spanned by the half-extents `along` and `across`.
    void quad(const Vec3& centre, const Vec3& along, const Vec3& across, const Vec3& outward) {
        // The corners run round the edge, making a-c the diagonal that both triangles share. Their
        // order need not suit `outward`, since face() corrects it.
        const uint32_t a = vertex(centre - along - across, outward, {0, 0});
        const uint32_t b = vertex(centre + along - across, outward, {1, 0});
        const uint32_t c = vertex(centre + along + across, outward, {1, 1});
        const uint32_t d = vertex(centre - along + across, outward, {0, 1});
        face(a, b, c);
        face(a, c, d);
    }

    // Six separate quads give 24 vertices, because a corner needs a different normal on each of
    // the three faces it touches.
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
        // `side` must be a unit vector perpendicular to `axis`; then `other` is one too and ring()
        // traces a true circle.
        const Vec3 other = glm::cross(axis, side);
        const Vec3 top = axis * (height * 0.5f);
        auto ring = [&](int i) {
            const float a = kTau * float(i) / float(segments);
            return side * std::cos(a) + other * std::sin(a);
        };
        for (int i = 0; i < segments; ++i) {
            const Vec3 r0 = ring(i), r1 = ring(i + 1);
            const float u0 = float(i) / float(segments), u1 = float(i + 1) / float(segments);
            // Each segment has its own four vertices. Neighbours repeat the same normals at their
            // common edge, so shading stays smooth, while the last segment can end at u = 1 where
            // the first starts at 0.
            const uint32_t b0 = vertex(r0 * radius - top, r0, {u0, 0}), t0 = vertex(r0 * radius + top, r0, {u0, 1});
            const uint32_t b1 = vertex(r1 * radius - top, r1, {u1, 0}), t1 = vertex(r1 * radius + top, r1, {u1, 1});
            face(b0, t0, b1);
            face(b1, t0, t1);
        }
        // The rims get new vertices because the caps' normals point along the axis. With 3
        // segments that makes 12 wall vertices and 7 per cap, 26 in all.
        cap(segments, radius, top, axis, ring);
        cap(segments, radius, -top, -axis, ring);
    }

    template <class Ring>
    void cap(int segments, float radius, const Vec3& centre, const Vec3& outward, Ring&& ring) {
        // A fan around the centre. Using the caller's ring() puts the rim exactly on the wall's
        // edge; it must return unit vectors, as they are scaled by the radius here.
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
        // Bounds depend on the positions, so they are computed once every vertex is in.
        mesh_->computeBounds();
        return std::move(mesh_);
    }

private:
    std::shared_ptr<Mesh> mesh_;
};

std::shared_ptr<Mesh> cone(const std::string& name, int segments) {
    MeshBuilder m(name);
    const float radius = 0.5f, height = 1.f;
    auto ring = [&](int i) {
        const float a = kTau * float(i) / float(segments);
        return Vec3(std::cos(a), 0, std::sin(a));
    };
    const Vec3 apex(0, height * 0.5f, 0), base(0, -height * 0.5f, 0);
    for (int i = 0; i < segments; ++i) {
        const Vec3 r0 = ring(i), r1 = ring(i + 1);
        // The wall drops by `height` while going out by `radius`, so its normal goes out by
        // `height` and up by `radius`: here (1, 0.5) before normalizing.
        auto slant = [&](const Vec3& r) { return r * height + Vec3(0, radius, 0); };
        const float u = float(i) / float(segments), du = 1.f / float(segments);
        const uint32_t a = m.vertex(base + r0 * radius, slant(r0), {u, 0});
        const uint32_t b = m.vertex(base + r1 * radius, slant(r1), {u + du, 0});
        // Each segment has its own apex vertex facing its middle, as one shared normal would have
        // to point straight up. At least 3 segments keep r0 + r1 from cancelling to zero.
        const uint32_t top = m.vertex(apex, slant(glm::normalize(r0 + r1)), {u + du * 0.5f, 1});
        m.face(a, top, b);
    }
    m.cap(segments, radius, base, -kUp, ring);
    return m.take();
}

std::shared_ptr<Mesh> sphere(const std::string& name, int rings) {
    MeshBuilder m(name);
    const int segments = rings * 2;
    const float radius = 0.5f;
    for (int r = 0; r <= rings; ++r) {
        const float polar = 3.14159265f * float(r) / float(rings);
        // Both loops include their end, so the seam column is stored twice, with u = 0 and u = 1.
        // Three rings give 4 rows of 7 vertices.
        for (int s = 0; s <= segments; ++s) {
            const float azimuth = kTau * float(s) / float(segments);
            const Vec3 n(std::sin(polar) * std::cos(azimuth), std::cos(polar), std::sin(polar) * std::sin(azimuth));
            m.vertex(n * radius, n, {float(s) / float(segments), float(r) / float(rings)});
        }
    }
    const uint32_t row = uint32_t(segments + 1);
    for (uint32_t r = 0; r < uint32_t(rings); ++r)
        for (uint32_t s = 0; s < uint32_t(segments); ++s) {
            // a and b are neighbours in one row, c and d lie below them. With rows of 7, r = 1 and
            // s = 2 give 9, 10, 16 and 17.
            const uint32_t a = r * row + s, b = a + 1, c = a + row, d = c + 1;
            // In the top row a and b coincide, so face() skips this triangle; in the bottom row c
            // and d do, and it skips the next one.
            m.face(a, c, b);
            m.face(b, c, d);
        }
    return m.take();
}

std::shared_ptr<Mesh> ramp(const std::string& name) {
    MeshBuilder m(name);
    // The slope climbs along (0, 1, 1), and this is the perpendicular that points up and back.
    const Vec3 slope = glm::normalize(Vec3(0, 1, -1));
    m.quad({0, 0.5f, 0}, {0.5f, 0, 0}, {0, 0.5f, 0.5f}, slope);
    m.quad({0, 0, 0}, {0.5f, 0, 0}, {0, 0, 0.5f}, -kUp);
    m.quad({0, 0.5f, 0.5f}, {0.5f, 0, 0}, {0, 0.5f, 0}, kForward);
    // Both sides list their corners in the same order; the normal's sign, -1 or 1 along X, lets
    // face() turn one of them.
    for (float side : {-0.5f, 0.5f}) {
        const Vec3 n(side * 2.f, 0, 0);
        const uint32_t a = m.vertex({side, 0, -0.5f}, n, {0, 0});
        const uint32_t b = m.vertex({side, 0, 0.5f}, n, {1, 0});
        const uint32_t c = m.vertex({side, 1, 0.5f}, n, {1, 1});
        m.face(a, b, c);
    }
    return m.take();
}

} // namespace

std::shared_ptr<Mesh> makeMesh(const std::string& name) {
    // The number of parts selects the group: one for fixed shapes, two for shapes with a count.
    // "box/3" therefore matches nothing and returns null.
    const auto p = splitName(name);
    const std::string_view kind = p[0];
    if (p.size() == 1) {
        MeshBuilder m(name);
        if (kind == "box") m.box(Vec3(-0.5f), Vec3(0.5f));
        else if (kind == "plane") m.quad(Vec3(0), {0.5f, 0, 0}, {0, 0, 0.5f}, kUp);
        else if (kind == "quad") m.quad(Vec3(0), {0.5f, 0, 0}, {0, 0.5f, 0}, -kForward);
        else if (kind == "wheel") m.cylinder(24, 0.35f, 0.25f, kRight, kUp);
        else if (kind == "ramp") return ramp(name);
        else if (kind == "car-body") {
            // The cabin stands on the body's top at y = 0.9 and reaches 1.4. The body starts at
            // 0.3, leaving room below it down to the origin.
            m.box({-0.9f, 0.3f, -2.1f}, {0.9f, 0.9f, 2.1f});
            m.box({-0.75f, 0.9f, -1.0f}, {0.75f, 1.4f, 0.8f});
        } else return nullptr;
        return m.take();
    }
    if (p.size() != 2) return nullptr;
    if (kind == "cylinder") {
        auto segments = parseInt(p[1], 3, 256);
        if (!segments) return nullptr;
        MeshBuilder m(name);
        m.cylinder(*segments, 0.5f, 1.f, kUp, kRight);
        return m.take();
    }
    if (kind == "cone") {
        auto segments = parseInt(p[1], 3, 256);
        return segments ? cone(name, *segments) : nullptr;
    }
    if (kind == "sphere") {
        auto rings = parseInt(p[1], 3, 128);
        return rings ? sphere(name, *rings) : nullptr;
    }
    return nullptr;
}

} // namespace engine::content
