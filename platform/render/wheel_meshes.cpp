#include "platform/render/wheel_meshes.h"

#include "platform/render/mesh_builder.h"

#include <vector>

namespace engine::content {

namespace {

// Turns a profile of (x along the axle, distance from it) round the axle; normals from the profile.
void revolve(MeshBuilder& m, const std::vector<Vec2>& profile, int segments, bool inward) {
    const uint32_t first = uint32_t(m.vertexCount());
    const uint32_t row = uint32_t(profile.size());
    for (int s = 0; s <= segments; ++s) {
        const float a = kTau * float(s) / float(segments);
        const Vec3 radial(0, std::cos(a), std::sin(a));
        for (size_t i = 0; i < profile.size(); ++i) {
            const Vec2 prev = profile[i ? i - 1 : i], next = profile[i + 1 < profile.size() ? i + 1 : i];
            const Vec2 along = next - prev;
            Vec2 n(along.y, -along.x); // rotated a quarter: points away from the axle on the tread
            if (inward) n = -n;
            const Vec3 p = kRight * profile[i].x + radial * profile[i].y;
            m.vertex(p, kRight * n.x + radial * n.y, {float(s) / float(segments), float(i) / float(row - 1)});
        }
    }
    for (uint32_t s = 0; s < uint32_t(segments); ++s)
        for (uint32_t i = 0; i + 1 < row; ++i) {
            const uint32_t a = first + s * row + i, b = a + 1, c = a + row, d = c + 1;
            m.face(a, c, b);
            m.face(b, c, d);
        }
}

// A block between two points in the wheel's plane, `width` across and `depth` along the axle.
void bar(MeshBuilder& m, const Vec3& from, const Vec3& to, float width, float depth) {
    const Vec3 along = (to - from) * 0.5f;
    const Vec3 across = glm::normalize(glm::cross(kRight, along)) * (width / 2);
    const Vec3 side = kRight * (depth / 2);
    const Vec3 c = (from + to) * 0.5f;
    m.quad(c + side, along, across, kRight);
    m.quad(c - side, along, across, -kRight);
    m.quad(c + across, along, side, glm::normalize(across));
    m.quad(c - across, along, side, -glm::normalize(across));
}

constexpr const char* kLevelSuffix[] = {"", "-far", "-farther"};
constexpr int kLastLevel = 2;

// Segments round the axle at each level: a wheel a few pixels across is as round with 12.
int roundAt(int level, int full) { return level == 0 ? full : level == 1 ? full / 2 : full * 3 / 8; }

} // namespace

std::shared_ptr<Mesh> makeTyre(const std::string& name, int level) {
    MeshBuilder m(name);
    const float r = kTyreRadius, w = kTyreWidth / 2, seat = kRimRadius - 0.005f;
    // From the inner bead round the shoulder, across the tread and back down the other wall.
    std::vector<Vec2> profile;
    const Vec2 wall[] = {{-w + 0.012f, seat}, {-w, seat + 0.03f}, {-w - 0.004f, r - 0.07f}, {-w + 0.004f, r - 0.03f},
                         {-w + 0.02f, r - 0.008f}, {-w + 0.045f, r}};
    // From afar the shoulder's roundness is below a pixel: bead, wall and tread edge will do; and
    // further still, bead, shoulder and tread.
    std::vector<Vec2> half;
    for (size_t i = 0; i < std::size(wall); ++i) {
        const bool last = i + 1 == std::size(wall);
        if (level == 0 || last || (level == 1 ? i % 2 == 0 : i % 3 == 0)) half.push_back(wall[i]);
    }
    profile = half;
    for (auto p = half.rbegin(); p != half.rend(); ++p) profile.push_back({-p->x, p->y});
    revolve(m, profile, roundAt(level, 32), false);
    std::shared_ptr<Mesh> mesh = m.take();
    if (level < kLastLevel) mesh->distantName = std::string("tyre") + kLevelSuffix[level + 1];
    return mesh;
}

std::shared_ptr<Mesh> makeRim(const std::string& name, int spokes, int level) {
    MeshBuilder m(name);
    const float r = kRimRadius, w = kTyreWidth / 2 - 0.01f;
    const int round = roundAt(level, 32);
    // Barrel, seen from inside the wheel, and rolled lips at both faces (thinner than a pixel
    // where the wheel is smallest).
    revolve(m, {{-w, r - 0.01f}, {w, r - 0.01f}}, round, true);
    if (level < kLastLevel) {
        revolve(m, {{-w - 0.01f, r - 0.012f}, {-w - 0.012f, r + 0.004f}, {-w + 0.004f, r + 0.01f}}, round, false);
        revolve(m, {{w - 0.004f, r + 0.01f}, {w + 0.012f, r + 0.004f}, {w + 0.01f, r - 0.012f}}, round, false);
    }
    // Hub with its cap, and the spokes (or, with none, a plain disc with holes' worth of gaps).
    m.cylinder(roundAt(level, 16), 0.055f, 0.07f, kRight, kUp);
    const int n = spokes > 0 ? spokes : 8;
    for (int i = 0; i < n; ++i) {
        const float a = kTau * float(i) / float(n);
        const Vec3 radial(0, std::cos(a), std::sin(a));
        if (spokes > 0) bar(m, radial * 0.04f, radial * (r - 0.012f), 0.034f, 0.03f);
        else {
            // A steel wheel: wide flat segments with narrow slots between them.
            const float b = a + kTau / float(n) * 0.5f;
            const Vec3 mid(0, std::cos(b), std::sin(b));
            bar(m, mid * 0.05f, mid * (r - 0.01f), 0.14f, 0.02f);
        }
    }
    std::shared_ptr<Mesh> mesh = m.take();
    if (level < kLastLevel) mesh->distantName = std::string("rim") + kLevelSuffix[level + 1] + "/" + std::to_string(spokes);
    return mesh;
}

} // namespace engine::content
