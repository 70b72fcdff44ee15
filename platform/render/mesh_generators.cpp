// Meshes by name; the grammar is in content_generators.h.
#include "platform/render/car_body_mesh.h"
#include "platform/render/content_generators.h"
#include "platform/render/mesh_builder.h"
#include "platform/render/name_grammar.h"
#include "platform/render/wheel_meshes.h"

#include <cmath>

namespace engine::content {

namespace {

// The side is one triangle per segment, and cap() then closes the bottom. It needs at least 3
// segments, which makeMesh ensures: with 2, r0 and r1 would point opposite ways and their sum
// would leave no usable direction for the apex normal.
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
        // At right angles to the slanted side: for r = (1, 0, 0) this is (1, 0.5, 0), the edge
        // from base to apex is (-0.5, 1, 0), and their dot product is -0.5 + 0.5 = 0. vertex()
        // brings it to unit length.
        auto slant = [&](const Vec3& r) { return r * height + Vec3(0, radius, 0); };
        const float u = float(i) / float(segments), du = 1.f / float(segments);
        const uint32_t a = m.vertex(base + r0 * radius, slant(r0), {u, 0});
        const uint32_t b = m.vertex(base + r1 * radius, slant(r1), {u + du, 0});
        // Each segment gets its own apex vertex, since a shared one could hold only one normal;
        // this one points halfway between the two base corners.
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
        // The last column repeats the positions of the first but with u = 1 instead of 0, so the
        // texture does not run backwards across the closing strip.
        for (int s = 0; s <= segments; ++s) {
            const float azimuth = kTau * float(s) / float(segments);
            const Vec3 n(std::sin(polar) * std::cos(azimuth), std::cos(polar), std::sin(polar) * std::sin(azimuth));
            m.vertex(n * radius, n, {float(s) / float(segments), float(r) / float(rings)});
        }
    }
    const uint32_t row = uint32_t(segments + 1);
    for (uint32_t r = 0; r < uint32_t(rings); ++r)
        for (uint32_t s = 0; s < uint32_t(segments); ++s) {
            // With 3 rings a row has 7 vertices, so r = 1, s = 2 gives a = 9, b = 10, c = 16, d =
            // 17. At the poles a meets b, or c meets d, and face() drops the collapsed triangle.
            const uint32_t a = r * row + s, b = a + 1, c = a + row, d = c + 1;
            m.face(a, c, b);
            m.face(b, c, d);
        }
    return m.take();
}

// A wedge standing on y = 0, not centred on it, that climbs from y = 0 at z = -0.5 to y = 1 at z =
// 0.5.
std::shared_ptr<Mesh> ramp(const std::string& name) {
    MeshBuilder m(name);
    const Vec3 slope = glm::normalize(Vec3(0, 1, -1));
    m.quad({0, 0.5f, 0}, {0.5f, 0, 0}, {0, 0.5f, 0.5f}, slope);
    m.quad({0, 0, 0}, {0.5f, 0, 0}, {0, 0, 0.5f}, -kUp);
    m.quad({0, 0.5f, 0.5f}, {0.5f, 0, 0}, {0, 0.5f, 0}, kForward);
    // Both sides list their corners in the same order; face() swaps two of them on the side where
    // that order disagrees with n.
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

// Returns null for an unknown kind, a wrong number of parts or a number out of range.
std::shared_ptr<Mesh> makeMesh(const std::string& name) {
    const auto p = splitName(name);
    const std::string_view kind = p[0];
    if (p.size() == 1) {
        MeshBuilder m(name);
        if (kind == "box") m.box(Vec3(-0.5f), Vec3(0.5f));
        else if (kind == "plane") m.quad(Vec3(0), {0.5f, 0, 0}, {0, 0, 0.5f}, kUp);
        else if (kind == "quad") m.quad(Vec3(0), {0.5f, 0, 0}, {0, 0.5f, 0}, -kForward);
        else if (kind == "wheel") m.cylinder(24, 0.35f, 0.25f, kRight, kUp);
        else if (kind == "tyre" || kind == "tyre-far" || kind == "tyre-farther")
            return makeTyre(name, kind == "tyre" ? 0 : kind == "tyre-far" ? 1 : 2);
        else if (kind == "ramp") return ramp(name);
        else if (kind == "car-body") {
            m.box({-0.9f, 0.3f, -2.1f}, {0.9f, 0.9f, 2.1f});
            m.box({-0.75f, 0.9f, -1.0f}, {0.75f, 1.4f, 0.8f});
        } else return nullptr;
        return m.take();
    }
    // Comes before the size check, so these names may have more than two parts; plain "car-body"
    // was already built from boxes above.
    if (kind.starts_with("car-body")) return makeCarBodyMesh(name);
    if (p.size() != 2) return nullptr;
    if (kind == "rim" || kind == "rim-far" || kind == "rim-farther") {
        auto spokes = parseInt(p[1], 0, 12);
        // Tests whether a number was parsed, not its value, so "rim/0" still reaches makeRim.
        return spokes ? makeRim(name, *spokes, kind == "rim" ? 0 : kind == "rim-far" ? 1 : 2) : nullptr;
    }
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
