// Car bodies from lines. The painted hull is a loft: at every station along the car a rounded
// section between the sill (lifted over the wheel arches) and the bonnet, belt or boot line. The
// glasshouse is a second loft from the belt to the roof, glazed; the roof, pillars and rails are
// painted strips laid just over it. Everything else (bumpers, mirrors, wings, scoops) is made of
// rounded blocks and tubes, so every style is the same few shapes with different numbers.
#include "platform/render/car_body_mesh.h"

#include "platform/render/mesh_builder.h"
#include "platform/render/name_grammar.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <functional>

#include <glm/gtc/matrix_transform.hpp>

namespace engine::content {

namespace {

constexpr float kPi = 3.14159265f;

enum class Style { Hatch, Sedan, Coupe, Muscle, HotHatch, SportsCoupe, Rally, Roadster, GrandTourer, Supercar, Hypercar, DriftKing, Police, Pickup, LuxuryGT, Classic };

std::optional<Style> styleOf(std::string_view name) {
    const auto& all = carBodyStyles();
    for (size_t i = 0; i < all.size(); ++i)
        if (all[i] == name) return Style(i);
    return std::nullopt;
}

float clamp01(float v) { return std::clamp(v, 0.f, 1.f); }
float smooth(float t) { t = clamp01(t); return t * t * (3 - 2 * t); }
float signedPow(float v, float e) { return std::copysign(std::pow(std::abs(v), e), v); }

// Every number the parts below are drawn from, worked out once from the shape.
struct Lines {
    CarBodyShape s;
    Style style;
    float hl, hw;            // half length and width
    float archRadius, flare; // wheel arches and how far their lips stand out
    float zWs, zR1, zR2, zRw; // windscreen foot, roof front, roof rear, rear window foot
    float zB;                 // the B pillar
    float roofTop;
    bool open, bed, hatch, fourDoors;
    float bedFloor = 0;

    explicit Lines(const CarBodyShape& shape, Style st) : s(shape), style(st) {
        hl = s.length / 2;
        hw = s.width / 2;
        archRadius = s.wheelRadius * 1.12f + 0.03f;
        flare = st == Style::DriftKing ? 0.075f : st == Style::Rally || st == Style::Muscle ? 0.035f : 0.02f;
        open = st == Style::Roadster;
        bed = st == Style::Pickup;
        hatch = st == Style::Hatch || st == Style::HotHatch || st == Style::Rally;
        fourDoors = st == Style::Sedan || st == Style::Police || st == Style::LuxuryGT || st == Style::Hatch;
        roofTop = s.height;
        const float rakeF = std::tan(std::clamp(s.windscreenRake, 0.f, 80.f) * kPi / 180);
        const float rakeR = std::tan(std::clamp(s.rearRake, 0.f, 80.f) * kPi / 180);
        zR1 = std::min(s.roofCentre + s.roofLength / 2, hl - 0.6f);
        zR2 = std::max(s.roofCentre - s.roofLength / 2, -hl + 0.15f);
        zWs = std::min(zR1 + (roofTop - s.bonnetHeight) * rakeF, hl - 0.35f);
        zRw = std::max(zR2 - (roofTop - s.bootHeight) * rakeR, -hl + 0.04f);
        zB = fourDoors ? (zR1 + zR2) / 2 - 0.05f : zR2 + 0.08f;
        if (bed) bedFloor = std::max(s.bootHeight - 0.28f, yBottom(-hl * 0.5f) + 0.25f);
    }

    float axleZ(bool front) const { return front ? s.frontAxle : s.rearAxle; }
    // Height of an arch's top at z, or below the ground away from the arches.
    float archTop(float z) const {
        float top = -1;
        for (float a : {s.frontAxle, s.rearAxle}) {
            const float dz = z - a;
            if (std::abs(dz) < archRadius) top = std::max(top, s.wheelRadius + std::sqrt(archRadius * archRadius - dz * dz));
        }
        return top;
    }
    // How far into the rounded tip z is: 0 away from it, 1 at the very end.
    float tipRound(float z) const {
        const float front = 0.3f, rear = 0.18f;
        if (z > hl - front) return clamp01((z - (hl - front)) / front);
        if (z < -hl + rear) return clamp01((-hl + rear - z) / rear);
        return 0;
    }
    float tipDrop(float z) const {
        const float k = tipRound(z);
        return (z > 0 ? 0.3f : 0.18f) * (1 - std::sqrt(std::max(0.f, 1 - k * k)));
    }
    float yBottom(float z) const {
        float y = s.clearance + 0.02f;
        // Bumpers lift a little towards the ends, so the car clears a kerb with its nose.
        const float end = std::max(0.f, std::abs(z) - (z > 0 ? s.frontAxle : -s.rearAxle) - archRadius);
        y += std::min(0.07f, end * 0.09f);
        y += tipDrop(z) * 0.45f;
        const float arch = archTop(z);
        return std::max(y, arch);
    }
    // The hull's top line: nose, bonnet, belt, boot.
    float yTop(float z) const {
        const float arch = archTop(z);
        float y;
        if (z >= zWs) {
            const float t = clamp01((hl - z) / std::max(0.05f, hl - zWs));
            y = s.noseHeight + (s.bonnetHeight - s.noseHeight) * (1 - (1 - t) * (1 - t));
        } else if (z >= zRw) {
            const float t = clamp01((zWs - z) / std::max(0.05f, zWs - zRw));
            y = s.bonnetHeight + (s.bootHeight - s.bonnetHeight) * t;
        } else {
            const float t = clamp01((zRw - z) / std::max(0.05f, zRw + hl));
            y = s.bootHeight - 0.05f * t * t;
            if (bed && z < zRw - 0.05f && z > -hl + 0.1f) y = bedFloor;
        }
        y -= tipDrop(z) * 0.55f;
        // Low bonnets bulge over the wheels: the arches stand proud of them.
        if (arch > 0) y = std::max(y, arch + 0.07f);
        return std::max(y, yBottomPlain(z) + 0.12f);
    }
    float yBottomPlain(float z) const { return s.clearance + 0.02f + tipDrop(z) * 0.45f; }
    float halfWidth(float z) const {
        const float a = z > 0 ? s.frontAxle : s.rearAxle;
        const float e = clamp01((std::abs(z) - std::abs(a)) / std::max(0.1f, hl - std::abs(a)));
        float w = hw * (1 - 0.06f * e * e - 0.10f * std::pow(e, 6.f));
        w -= tipDrop(z) * 0.6f;
        if (style == Style::DriftKing || style == Style::Muscle) w -= 0.02f * (1 - smooth(1 - std::abs(std::abs(z) - std::abs(a)) / 0.8f));
        return w;
    }
    // Rounder sections for the old car, squarer ones for the trucks.
    float sectionExponent() const { return style == Style::Classic ? 0.55f : bed ? 0.28f : 0.38f; }

    // A point of the hull's section at station z; phi runs round it from the right side's middle.
    Vec3 hull(float z, float phi) const {
        const float yb = yBottom(z), yt = yTop(z);
        const float e = sectionExponent();
        const float ex = signedPow(std::cos(phi), e), ey = signedPow(std::sin(phi), e);
        const float y = (yb + yt) / 2 + (yt - yb) / 2 * ey;
        const float t = clamp01((y - yb) / std::max(0.01f, yt - yb));
        float taper = 1;
        if (t < 0.2f) taper = 0.93f + 0.07f * smooth(t / 0.2f);
        else if (t > 0.55f) taper = 1 + (s.shoulderWidth - 1) * std::pow((t - 0.55f) / 0.45f, 1.5f);
        return {halfWidth(z) * ex * taper, y, z};
    }

    bool hasCabin(float z) const { return z >= zRw && z <= zWs && !(open && z < zWs - windscreenRun()); }
    float windscreenRun() const { return 0.42f * std::tan(std::clamp(s.windscreenRake, 0.f, 75.f) * kPi / 180) + 0.02f; }
    float cabinTop(float z) const {
        const float base = yTop(z);
        if (open) {
            const float top = yTop(zWs) + 0.42f;
            return base + (top - base) * clamp01((zWs - z) / windscreenRun());
        }
        if (z > zR1) return base + (roofTop - base) * clamp01((zWs - z) / std::max(0.05f, zWs - zR1));
        if (z < zR2) return base + (roofTop - base) * clamp01((z - zRw) / std::max(0.05f, zR2 - zRw));
        return roofTop;
    }
    // The upper half of the glasshouse section, phi from 0 (right belt) to pi (left belt).
    Vec3 cabin(float z, float phi) const {
        const float yb = yTop(z) - 0.05f, yc = std::max(cabinTop(z), yb + 0.001f);
        const float ex = signedPow(std::cos(phi), 0.5f), ey = std::pow(std::abs(std::sin(phi)), 0.5f);
        const float y = yb + (yc - yb) * ey;
        const float belt = halfWidth(z) * s.shoulderWidth * 0.97f, roof = hw * s.roofWidth;
        const float t = clamp01((y - yb) / std::max(0.2f, roofTop - yb));
        return {(belt + (roof - belt) * t) * ex, y, z};
    }

    // The outside of the hull at height y and station z on the right side.
    float sideX(float z, float y) const {
        float best = 0;
        for (int i = 0; i <= 48; ++i) {
            const Vec3 p = hull(z, -kPi / 2 + kPi * float(i) / 48);
            if (std::abs(p.y - y) < 0.04f) best = std::max(best, p.x);
        }
        if (best > 0) return best;
        // Where the side runs tall and straight the samples lie further apart than that: between
        // the two round the height, rather than 0 (a spike to the car's middle).
        for (int i = 0; i < 48; ++i) {
            const Vec3 a = hull(z, -kPi / 2 + kPi * float(i) / 48), b = hull(z, -kPi / 2 + kPi * float(i + 1) / 48);
            if ((a.y - y) * (b.y - y) <= 0 && a.y != b.y) best = std::max(best, glm::mix(a.x, b.x, (y - a.y) / (b.y - a.y)));
        }
        return best;
    }
    // The front (or rear) face of the hull at height y and across-offset x.
    float faceZ(bool front, float y, float x) const {
        for (float d = 0; d < 1.2f; d += 0.004f) {
            const float z = front ? hl - d : -hl + d;
            if (y > yBottom(z) + 0.015f && y < yTop(z) - 0.015f && std::abs(x) < halfWidth(z) * 0.92f) return z;
        }
        return front ? hl - 0.3f : -hl + 0.3f;
    }
};

// A count of steps at a body's detail (1 near, less for the stand-in drawn far away).
int detailed(int full, float detail, int least = 2) { return std::max(least, int(std::lround(float(full) * detail))); }

// Station list along the car: even spacing, plus every line where the surface changes its mind.
// An outline keeps one line at each such edge instead of a pair that makes it crisp.
std::vector<float> stationsOf(const Lines& L, float z0, float z1, int even, float detail, bool outline) {
    std::vector<float> zs;
    even = detailed(even, detail);
    for (int i = 0; i <= even; ++i) zs.push_back(z0 + (z1 - z0) * float(i) / float(even));
    auto add = [&](float z) { if (z > z0 && z < z1) zs.push_back(z); };
    const float pair = outline ? 0.f : 0.002f;
    for (float a : {L.s.frontAxle, L.s.rearAxle}) {
        add(a - L.archRadius - pair);
        add(a - L.archRadius + pair);
        add(a + L.archRadius - pair);
        add(a + L.archRadius + pair);
        const int arch = detailed(12, detail, 4);
        for (int i = 1; i < arch; ++i) add(a + L.archRadius * std::cos(kPi * float(i) / float(arch)));
    }
    for (float z : {L.zWs, L.zR1, L.zR2, L.zRw, L.zRw - 0.05f, L.zRw - 0.05f + pair / 2, -L.hl + 0.1f, -L.hl + 0.1f + pair / 2}) add(z);
    const int ends = detailed(10, detail, 3);
    for (int i = 1; i < ends; ++i) {
        const float k = std::sin(kPi / 2 * float(i) / float(ends));
        add(L.hl - 0.3f * (1 - k));
        add(-L.hl + 0.18f * (1 - k));
    }
    std::sort(zs.begin(), zs.end());
    zs.erase(std::unique(zs.begin(), zs.end(), [](float a, float b) { return b - a < 0.0005f; }), zs.end());
    return zs;
}

class BodyBuilder {
public:
    BodyBuilder(const std::string& name, const Lines& lines, float detail, bool outline)
        : m(name), L(lines), detail(detail), outline(outline) {}
    MeshBuilder m;
    const Lines& L;
    const float detail; // share of the full count of steps round and along each surface
    // Only what still shows where the car is a few dozen pixels long: the panels, the glass and
    // the shapes that make its silhouette; no cabin inside, door lines, handles or tips.
    const bool outline;

    std::vector<float> stations(float z0, float z1, int even) const { return stationsOf(L, z0, z1, even, detail, outline); }

    // Square texels: the paint's pattern keeps its shape, once up the car's height and repeating
    // along it, so stripes and flakes never stretch into bands.
    Vec2 uv(const Vec3& p) const { return {(L.hl - p.z) / L.s.height, p.y / L.s.height}; }

    // A surface P(z, phi) over the stations and a phi range, pushed out by `lift` along its
    // normal; normals come from the surface itself, so the shading is smooth across stations.
    // They face away from `inside` (its height at z given by `insideHeight` where that follows
    // the section: a low nose lies below any one height, and would face in and be culled).
    void surface(const std::function<Vec3(float, float)>& P, const std::vector<float>& zs, float phi0, float phi1, int steps,
                 float lift, const Vec3& inside, const std::function<float(float)>& insideHeight = {}, int least = 2) {
        if (zs.size() < 2) return;
        steps = detailed(steps, detail, least);
        const uint32_t row = uint32_t(steps + 1);
        const uint32_t first = uint32_t(m.vertexCount());
        for (float z : zs) {
            const float iy = insideHeight ? insideHeight(z) : inside.y;
            for (int j = 0; j <= steps; ++j) {
                const float phi = phi0 + (phi1 - phi0) * float(j) / float(steps);
                const Vec3 p = P(z, phi);
                const float dz = 0.004f, dp = 0.01f;
                const Vec3 tz = P(z + dz, phi) - P(z - dz, phi);
                const Vec3 tp = P(z, phi + dp) - P(z, phi - dp);
                Vec3 n = glm::cross(tz, tp);
                if (glm::dot(n, n) < 1e-12f) n = Vec3(p.x, 0, 0);
                const Vec3 away = p - Vec3(0, iy, z);
                if (glm::dot(n, away) < 0) n = -n;
                n = glm::dot(n, n) > 1e-12f ? glm::normalize(n) : kUp;
                const Vec3 q = p + n * lift;
                m.vertex(q, n, uv(q));
            }
        }
        for (uint32_t i = 0; i + 1 < zs.size(); ++i)
            for (uint32_t j = 0; j < row - 1; ++j) {
                const uint32_t a = first + i * row + j, b = a + 1, c = a + row, d = c + 1;
                m.face(a, c, b);
                m.face(b, c, d);
            }
    }

    // A closing fan over the hull's end section.
    void cap(float z, bool front, int steps, int least) {
        const Vec3 out = front ? kForward : -kForward;
        const float mid = (L.yBottom(z) + L.yTop(z)) / 2;
        const uint32_t c = m.vertex({0, mid, z}, out, uv({0, mid, z}));
        steps = detailed(steps, detail, least); // as the surface it closes
        for (int j = 0; j < steps; ++j) {
            const Vec3 a = L.hull(z, kTau * float(j) / float(steps)), b = L.hull(z, kTau * float(j + 1) / float(steps));
            m.face(c, m.vertex(a, out, uv(a)), m.vertex(b, out, uv(b)));
        }
    }

    // A rounded block: a superellipsoid of half-size `half`, turned by `turn`; `e` near 0 is a
    // box, 1 an ellipsoid.
    void blob(const Vec3& centre, const Vec3& half, float e = 0.25f, const glm::mat3& turn = glm::mat3(1)) {
        // An outline's blobs are rounded boxes of 16 triangles: a few pixels each.
        const int rings = detailed(6, detail, outline ? 2 : 3), segments = detailed(12, detail, outline ? 4 : 6);
        const uint32_t first = uint32_t(m.vertexCount());
        for (int r = 0; r <= rings; ++r) {
            const float polar = kPi * float(r) / float(rings);
            for (int k = 0; k <= segments; ++k) {
                const float az = kTau * float(k) / float(segments);
                const Vec3 u(std::sin(polar) * std::cos(az), std::cos(polar), std::sin(polar) * std::sin(az));
                const Vec3 p(signedPow(u.x, e) * half.x, signedPow(u.y, e) * half.y, signedPow(u.z, e) * half.z);
                Vec3 n(signedPow(u.x, 2 - e) / half.x, signedPow(u.y, 2 - e) / half.y, signedPow(u.z, 2 - e) / half.z);
                if (glm::dot(n, n) < 1e-12f) n = u;
                const Vec3 q = centre + turn * p;
                m.vertex(q, turn * n, uv(q));
            }
        }
        const uint32_t row = uint32_t(segments + 1);
        for (uint32_t r = 0; r < uint32_t(rings); ++r)
            for (uint32_t k = 0; k < uint32_t(segments); ++k) {
                const uint32_t a = first + r * row + k, b = a + 1, c = a + row, d = c + 1;
                m.face(a, c, b);
                m.face(b, c, d);
            }
    }
    void mirroredBlob(const Vec3& centre, const Vec3& half, float e = 0.25f, const glm::mat3& turn = glm::mat3(1)) {
        blob(centre, half, e, turn);
        const glm::mat3 flip(glm::vec3(-1, 0, 0), glm::vec3(0, 1, 0), glm::vec3(0, 0, 1));
        blob({-centre.x, centre.y, centre.z}, half, e, flip * turn * flip);
    }

    // A bent tube: the arc of radius `radius` round `centre` in the plane of `u` and `v`, from
    // angle a0 to a1, with a tube of radius `tube`. `inside` turns the normals inwards (a liner).
    void arc(const Vec3& centre, const Vec3& u, const Vec3& v, float radius, float tube, float a0, float a1, int steps = 20) {
        const Vec3 axis = glm::normalize(glm::cross(u, v));
        const uint32_t first = uint32_t(m.vertexCount());
        steps = detailed(steps, detail, 4);
        const int around = detailed(10, detail, 4);
        for (int i = 0; i <= steps; ++i) {
            const float a = a0 + (a1 - a0) * float(i) / float(steps);
            const Vec3 radial = u * std::cos(a) + v * std::sin(a);
            for (int k = 0; k <= around; ++k) {
                const float b = kTau * float(k) / float(around);
                const Vec3 n = radial * std::cos(b) + axis * std::sin(b);
                const Vec3 p = centre + radial * radius + n * tube;
                m.vertex(p, n, uv(p));
            }
        }
        const uint32_t row = uint32_t(around + 1);
        for (uint32_t i = 0; i < uint32_t(steps); ++i)
            for (uint32_t k = 0; k < uint32_t(around); ++k) {
                const uint32_t a = first + i * row + k, b = a + 1, c = a + row, d = c + 1;
                m.face(a, c, b);
                m.face(b, c, d);
            }
    }

    // The inside of a wheel arch, from the body's side inwards, facing the wheel.
    void archLiner(float axle, float x0, float x1) {
        const int steps = detailed(18, detail, 4);
        const float R = L.archRadius + 0.005f, yw = L.s.wheelRadius;
        const float low = L.s.clearance + 0.02f;
        // The arch, then straight down on both sides to the sill.
        std::vector<std::pair<Vec2, Vec2>> line; // (z, y) and the inward normal
        line.push_back({{axle + R, low}, {-1, 0}});
        for (int i = 0; i <= steps; ++i) {
            const float a = kPi * float(i) / float(steps);
            line.push_back({{axle + R * std::cos(a), yw + R * std::sin(a)}, {-std::cos(a), -std::sin(a)}});
        }
        line.push_back({{axle - R, low}, {1, 0}});
        const uint32_t first = uint32_t(m.vertexCount());
        for (const auto& [p, n] : line) {
            m.vertex({x0, p.y, p.x}, {0, n.y, n.x}, {0, 0});
            m.vertex({x1, p.y, p.x}, {0, n.y, n.x}, {1, 0});
        }
        for (uint32_t i = 0; i + 1 < line.size(); ++i) {
            const uint32_t a = first + 2 * i, b = a + 1, c = a + 2, d = a + 3;
            m.face(a, c, b);
            m.face(b, c, d);
        }
    }
    void mirroredLiner(float axle, float x0, float x1) {
        archLiner(axle, x0, x1);
        archLiner(axle, -x0, -x1);
    }

    // A thin strip lying on the hull's right side (and its mirror) between two points (z, y).
    void sideLine(float z0, float y0, float z1, float y1, float width, float lift = 0.004f) {
        for (float sign : {1.f, -1.f}) {
            const int steps = detailed(int(std::hypot(z1 - z0, y1 - y0) / 0.05f), detail);
            const Vec2 dir = glm::normalize(Vec2(z1 - z0, y1 - y0));
            const Vec2 across(-dir.y * width / 2, dir.x * width / 2);
            const uint32_t first = uint32_t(m.vertexCount());
            for (int i = 0; i <= steps; ++i) {
                const float t = float(i) / float(steps);
                const float z = z0 + (z1 - z0) * t, y = y0 + (y1 - y0) * t;
                for (float side : {-1.f, 1.f}) {
                    const float zz = z + across.x * side, yy = y + across.y * side;
                    const float x = L.sideX(zz, yy) + lift;
                    m.vertex({sign * x, yy, zz}, {sign, 0, 0}, uv({x, yy, zz}));
                }
            }
            for (uint32_t i = 0; i < uint32_t(steps); ++i) {
                const uint32_t a = first + 2 * i, b = a + 1, c = a + 2, d = a + 3;
                m.face(a, c, b);
                m.face(b, c, d);
            }
        }
    }
};

// --- the parts -------------------------------------------------------------------------------

void paintedBody(BodyBuilder& b) {
    const Lines& L = b.L;
    const Style st = L.style;
    auto hull = [&](float z, float phi) { return L.hull(z, phi); };
    const auto zs = b.stations(-L.hl, L.hl, 48);
    constexpr int round = 32, fewest = 8; // round the hull: fewer than 8 and its section is a diamond
    b.surface(hull, zs, -kPi / 2, 3 * kPi / 2, round, 0, {0, 0, 0}, [&](float z) { return (L.yBottom(z) + L.yTop(z)) / 2; }, fewest);
    b.cap(zs.front(), false, round, fewest);
    b.cap(zs.back(), true, round, fewest);

    // Roof and the rails and pillars that frame the glass.
    auto cab = [&](float z, float phi) { return L.cabin(z, phi); };
    auto within = [&](float z0, float z1) {
        std::vector<float> out;
        for (float z : b.stations(std::max(z0, L.zRw), std::min(z1, L.zWs), 24)) out.push_back(z);
        return out;
    };
    const Vec3 inside{0, L.s.height * 0.6f, 0};
    if (!L.open) {
        b.surface(cab, within(L.zR2 - 0.03f, L.zR1 + 0.03f), 0.85f, kPi - 0.85f, 16, 0.006f, inside);
        for (float side : {0.f, 1.f}) {
            const float a = side ? kPi - 1.12f : 0.78f, c = side ? kPi - 0.78f : 1.12f;
            b.surface(cab, within(L.zRw, L.zWs), a, c, 4, 0.007f, inside);
        }
        // C pillars: the rear of the side glass is painted; coupes and fastbacks more of it.
        const float cLen = L.hatch ? 0.06f : L.bed ? 0.f : (st == Style::Coupe || st == Style::Muscle || st == Style::SportsCoupe) ? 0.22f : 0.14f;
        if (!L.bed) {
            b.surface(cab, within(L.zRw, L.zR2 + cLen), 0, 1.0f, 8, 0.005f, inside);
            b.surface(cab, within(L.zRw, L.zR2 + cLen), kPi - 1.0f, kPi, 8, 0.005f, inside);
        } else {
            // The cab's back wall.
            b.surface(cab, within(L.zRw, L.zRw + 0.08f), 0, kPi, 16, 0.005f, inside);
        }
    } else {
        // The windscreen frame.
        const float z0 = L.zWs - L.windscreenRun();
        for (float side : {0.f, 1.f}) {
            const float a = side ? kPi - 1.2f : 0, c = side ? kPi : 1.2f;
            b.surface(cab, within(z0, L.zWs), a, c, 4, 0.006f, inside);
        }
        // Humps behind the seats.
        const float deck = L.yTop(L.zRw - 0.1f);
        b.mirroredBlob({L.hw * 0.38f, deck + 0.02f, L.zRw - 0.35f}, {0.2f, 0.1f, 0.45f}, 0.6f);
    }

    // Arch lips.
    for (float a : {L.s.frontAxle, L.s.rearAxle}) {
        for (float sign : {1.f, -1.f}) {
            const float x = sign * (L.halfWidth(a) - 0.01f + L.flare * 0.4f);
            b.arc({x, L.s.wheelRadius, a}, kForward, kUp, L.archRadius + L.flare * 0.3f, L.flare * 0.6f + 0.012f, -0.1f, kPi + 0.1f);
        }
    }
    // Mirrors at the foot of the windscreen.
    const float mz = L.zWs - 0.22f, my = L.yTop(mz) + 0.07f;
    b.mirroredBlob({L.halfWidth(mz) * L.s.shoulderWidth + 0.045f, my, mz}, {0.065f, 0.045f, 0.035f}, 0.35f);
    if (!b.outline) b.mirroredBlob({L.halfWidth(mz) * L.s.shoulderWidth + 0.005f, my - 0.03f, mz + 0.01f}, {0.03f, 0.02f, 0.025f}, 0.5f);

    // The style's own shapes.
    const float roof = L.roofTop, rc = (L.zR1 + L.zR2) / 2;
    switch (st) {
    case Style::Muscle:
        b.blob({0, L.yTop(L.hl * 0.45f) + 0.02f, L.hl * 0.45f}, {0.28f, 0.06f, 0.5f}, 0.45f); // bonnet bulge
        b.blob({0, L.s.bootHeight + 0.03f, -L.hl + 0.12f}, {L.hw * 0.85f, 0.025f, 0.07f}, 0.3f); // ducktail
        break;
    case Style::HotHatch:
        b.blob({0, roof + 0.01f, L.zR2 - 0.08f}, {L.hw * L.s.roofWidth * 1.05f, 0.03f, 0.16f}, 0.3f); // roof spoiler
        b.mirroredBlob({L.hw * L.s.roofWidth * 1.02f, roof - 0.04f, L.zR2 - 0.08f}, {0.025f, 0.06f, 0.14f}, 0.3f);
        break;
    case Style::SportsCoupe:
    case Style::GrandTourer:
        b.blob({0, L.s.bootHeight + 0.015f, -L.hl + 0.1f}, {L.hw * 0.8f, 0.02f, 0.06f}, 0.3f); // lip
        break;
    case Style::Rally:
        b.blob({0, roof + 0.04f, rc + 0.1f}, {0.16f, 0.06f, 0.25f}, 0.4f); // roof scoop
        b.blob({0, roof - 0.01f, L.zR2 - 0.05f}, {L.hw * L.s.roofWidth, 0.025f, 0.12f}, 0.3f);
        break;
    case Style::Pickup: {
        const float z0 = -L.hl + 0.06f, z1 = L.zRw - 0.05f, rail = L.s.bootHeight;
        const float wall = 0.045f;
        const float wx = L.halfWidth((z0 + z1) / 2) * 0.99f - wall;
        b.mirroredBlob({wx, (L.bedFloor + rail) / 2, (z0 + z1) / 2}, {wall, (rail - L.bedFloor) / 2 + 0.02f, (z1 - z0) / 2}, 0.12f);
        b.blob({0, (L.bedFloor + rail) / 2, z0 + wall}, {wx + wall, (rail - L.bedFloor) / 2 + 0.02f, wall}, 0.12f); // tailgate
        break;
    }
    case Style::Supercar:
    case Style::Hypercar: {
        // Side intakes' lips, ahead of the rear wheels.
        const float iz = L.s.rearAxle + L.archRadius + 0.3f, iy = (L.s.clearance + L.s.bonnetHeight) / 2 + 0.05f;
        b.mirroredBlob({L.sideX(iz, iy) - 0.01f, iy + 0.09f, iz}, {0.04f, 0.02f, 0.3f}, 0.3f);
        if (st == Style::Hypercar) {
            // Fins down the engine cover.
            b.blob({0, L.s.bootHeight + 0.12f, L.zRw + 0.1f}, {0.015f, 0.14f, 0.45f}, 0.5f);
        }
        break;
    }
    case Style::DriftKing:
        // Wide arches: broad flares blended into the sides.
        for (float a : {L.s.frontAxle, L.s.rearAxle})
            for (float sign : {1.f, -1.f})
                b.arc({sign * (L.halfWidth(a) + 0.015f), L.s.wheelRadius, a}, kForward, kUp, L.archRadius + 0.07f, 0.07f, -0.25f, kPi + 0.25f);
        break;
    default:
        break;
    }
}

void glassParts(BodyBuilder& b) {
    const Lines& L = b.L;
    auto cab = [&](float z, float phi) { return L.cabin(z, phi); };
    const float z0 = L.open ? L.zWs - L.windscreenRun() : L.zRw;
    b.surface(cab, b.stations(z0, L.zWs, 24), 0, kPi, 24, 0, {0, L.s.height * 0.6f, 0}, {}, 6);
    if (L.open) return;
    // Closing glass at the ends of the glasshouse (seen only through the other windows).
}

void trimParts(BodyBuilder& b) {
    const Lines& L = b.L;
    const Style st = L.style;
    const bool chrome = st == Style::Classic;
    // Wheel wells.
    for (float a : {L.s.frontAxle, L.s.rearAxle}) b.mirroredLiner(a, L.halfWidth(a) + 0.005f, L.hw * 0.25f);
    // Bumpers and sills (the old car's bumpers are chrome: see brightParts).
    const float bz = L.faceZ(true, L.s.clearance + 0.2f, 0), rz = L.faceZ(false, L.s.clearance + 0.2f, 0);
    if (!chrome) {
        b.blob({0, L.s.clearance + 0.12f, bz - 0.05f}, {L.halfWidth(bz - 0.1f) * 0.97f, 0.08f, 0.09f}, 0.3f);
        b.blob({0, L.s.clearance + 0.13f, rz + 0.05f}, {L.halfWidth(rz + 0.1f) * 0.97f, 0.08f, 0.09f}, 0.3f);
    }
    // Sills between the arches.
    const float s0 = L.s.rearAxle + L.archRadius + 0.02f, s1 = L.s.frontAxle - L.archRadius - 0.02f;
    const float sy = L.s.clearance + 0.07f;
    b.mirroredBlob({L.sideX((s0 + s1) / 2, sy) - 0.015f, sy, (s0 + s1) / 2}, {0.04f, 0.05f, (s1 - s0) / 2}, 0.25f);
    // Grille.
    const float gy = (L.s.clearance + L.s.noseHeight) / 2 + 0.03f;
    const float gz = L.faceZ(true, gy, 0);
    b.blob({0, gy, gz}, {L.halfWidth(gz) * (st == Style::LuxuryGT ? 0.3f : 0.42f), (L.s.noseHeight - L.s.clearance) * 0.18f, 0.02f}, 0.25f);
    // Door lines: the front door's edges, and the rear door's when it has one.
    const float belt = L.yTop(L.zB) - 0.03f, low = L.s.clearance + 0.12f;
    const float doorFront = L.s.frontAxle - L.archRadius - 0.08f;
    const float doorRear = L.fourDoors ? L.zB + 0.02f : std::max(L.zB - 0.02f, L.s.rearAxle + L.archRadius + 0.15f);
    if (!b.outline) {
        b.sideLine(doorFront, low, doorFront - 0.05f, belt, 0.012f);
        b.sideLine(doorRear, low, doorRear, belt, 0.012f);
    }
    if (L.fourDoors && !b.outline) {
        const float back = std::max(L.zB - 0.85f, L.s.rearAxle + L.archRadius * 0.6f);
        b.sideLine(back, L.s.wheelRadius + L.archRadius + 0.02f, back - 0.08f, belt, 0.012f);
    }
    // The belt's seal under the side windows.
    if (!L.open && !L.bed && !b.outline) b.sideLine(L.zRw + 0.25f, L.yTop(L.zRw + 0.25f) - 0.02f, L.zWs - 0.15f, L.yTop(L.zWs - 0.15f) - 0.02f, 0.016f, 0.002f);
    // The cabin seen through the glass: a dark floor over the belt, a dashboard and a wheel, the
    // front seats and, with room behind them, a rear bench; all kept under the glass.
    if (!L.open) {
        const float zLo = L.zRw + 0.1f, zHi = L.zWs - 0.12f;
        const float yLo = L.yTop(zLo), yHi = L.yTop(zHi);
        const glm::mat3 slope = glm::mat3(glm::rotate(glm::mat4(1), std::atan2(yHi - yLo, zHi - zLo), -kRight));
        const float deck = (yLo + yHi) / 2;
        b.blob({0, deck + 0.005f, (zLo + zHi) / 2}, {L.halfWidth(L.zB) * L.s.shoulderWidth * 0.88f, 0.02f, (zHi - zLo) / 2}, 0.2f, slope);
    }
    if (!L.open && !b.outline) {
        const float zLo = L.zRw + 0.1f, zHi = L.zWs - 0.12f;
        const float deck = (L.yTop(zLo) + L.yTop(zHi)) / 2;
        const float room = L.roofTop - deck; // headroom over the belt
        const float run = std::max(0.1f, L.zWs - L.zR1);
        const float dashZ = L.zWs - 0.5f * run;
        b.blob({0, L.yTop(dashZ) + 0.04f, dashZ}, {L.hw * 0.82f, std::min(0.07f, room * 0.18f), std::min(0.16f, run * 0.3f)}, 0.3f);
        const float seatZ = std::min(L.zB + 0.05f, dashZ - 0.55f);
        const float seatX = L.hw * 0.36f, seatY = L.yTop(seatZ);
        const glm::mat3 recline = glm::mat3(glm::rotate(glm::mat4(1), -0.22f, kRight));
        b.mirroredBlob({seatX, seatY + room * 0.28f, seatZ}, {0.2f, room * 0.32f, 0.06f}, 0.35f, recline);
        b.mirroredBlob({seatX, seatY + room * 0.7f, seatZ - 0.05f}, {0.11f, room * 0.1f, 0.05f}, 0.5f, recline);
        b.arc({seatX, seatY + room * 0.32f, seatZ + 0.38f}, kRight, glm::normalize(Vec3(0, 1, 0.35f)), std::min(0.16f, room * 0.3f), 0.014f, 0, kPi * 2, 16);
        const float benchZ = seatZ - 0.75f;
        if (benchZ > L.zRw + 0.2f)
            b.blob({0, L.yTop(benchZ) + room * 0.25f, benchZ}, {L.hw * 0.62f, room * 0.3f, 0.06f}, 0.35f, recline);
    }
    // B pillars are black glass-like strips.
    if (!L.open) {
        auto cab = [&](float z, float phi) { return L.cabin(z, phi); };
        std::vector<float> zs;
        for (int i = 0; i <= 3; ++i) zs.push_back(L.zB - 0.04f + 0.08f * float(i) / 3);
        b.surface(cab, zs, 0.02f, 0.9f, 6, 0.008f, {0, L.s.height * 0.6f, 0});
        b.surface(cab, zs, kPi - 0.9f, kPi - 0.02f, 6, 0.008f, {0, L.s.height * 0.6f, 0});
    }

    const float roof = L.roofTop;
    switch (st) {
    case Style::Roadster: {
        // Cockpit, seat backs and the roll hoop's base.
        const float deck = L.yTop(L.zRw + 0.2f);
        b.blob({0, deck - 0.01f, (L.zWs + L.zRw) / 2 - 0.1f}, {L.hw * 0.72f, 0.03f, (L.zWs - L.zRw) / 2 - 0.1f}, 0.3f);
        b.mirroredBlob({L.hw * 0.38f, deck + 0.2f, L.zRw + 0.12f}, {0.2f, 0.24f, 0.06f}, 0.4f);
        break;
    }
    case Style::Police:
        b.blob({0, roof + 0.03f, (L.zR1 + L.zR2) / 2 + 0.05f}, {L.hw * 0.62f, 0.035f, 0.13f}, 0.3f); // light bar base
        b.blob({0, L.s.clearance + 0.25f, bz + 0.04f}, {L.hw * 0.55f, 0.13f, 0.03f}, 0.25f);         // push bar
        break;
    case Style::Supercar:
    case Style::Hypercar: {
        const bool big = st == Style::Hypercar;
        const float wz = -L.hl + (big ? 0.2f : 0.18f), wy = L.s.bootHeight + (big ? 0.32f : 0.16f);
        const glm::mat3 tilt = glm::mat3(glm::rotate(glm::mat4(1), -0.14f, kRight));
        b.blob({0, wy, wz}, {L.hw * (big ? 0.95f : 0.82f), 0.018f, big ? 0.17f : 0.12f}, 0.25f, tilt);
        b.mirroredBlob({L.hw * 0.55f, (wy + L.s.bootHeight) / 2, wz + 0.02f}, {0.012f, (wy - L.s.bootHeight) / 2 + 0.02f, 0.05f}, 0.3f);
        if (big) b.mirroredBlob({L.hw * 0.95f, wy, wz}, {0.01f, 0.07f, 0.2f}, 0.3f); // end plates
        // Side intakes, dark mouths ahead of the rear wheels.
        const float iz = L.s.rearAxle + L.archRadius + 0.3f, iy = (L.s.clearance + L.s.bonnetHeight) / 2 + 0.02f;
        b.mirroredBlob({L.sideX(iz, iy) - 0.02f, iy, iz}, {0.03f, 0.08f, 0.26f}, 0.3f);
        // Bonnet vents and the splitter.
        b.mirroredBlob({L.hw * 0.35f, L.yTop(L.hl * 0.55f) + 0.003f, L.hl * 0.55f}, {0.13f, 0.012f, 0.1f}, 0.3f);
        b.blob({0, L.s.clearance + 0.01f, bz + 0.02f}, {L.hw * 0.9f, 0.012f, 0.1f}, 0.25f);
        if (big) b.blob({0, roof + 0.05f, (L.zR1 + L.zR2) / 2 - 0.1f}, {0.12f, 0.06f, 0.3f}, 0.4f); // roof intake
        break;
    }
    case Style::DriftKing: {
        const float wz = -L.hl + 0.22f, wy = L.s.bootHeight + 0.22f;
        b.blob({0, wy, wz}, {L.hw * 0.92f, 0.016f, 0.13f}, 0.25f);
        b.mirroredBlob({L.hw * 0.5f, (wy + L.s.bootHeight) / 2, wz}, {0.012f, (wy - L.s.bootHeight) / 2 + 0.02f, 0.04f}, 0.3f);
        b.mirroredBlob({L.hw * 0.92f, wy, wz}, {0.01f, 0.06f, 0.16f}, 0.3f);
        b.blob({0, L.s.clearance + 0.01f, bz + 0.03f}, {L.hw * 0.88f, 0.012f, 0.08f}, 0.25f); // lip
        break;
    }
    case Style::Rally:
        // Mud flaps behind every wheel.
        for (float a : {L.s.frontAxle, L.s.rearAxle}) {
            const float z = a - L.archRadius + 0.02f;
            b.mirroredBlob({L.s.track, L.s.clearance + 0.05f, z}, {0.17f, 0.14f, 0.008f}, 0.15f);
        }
        b.blob({0, roof + 0.105f, (L.zR1 + L.zR2) / 2 + 0.25f}, {0.1f, 0.03f, 0.015f}, 0.3f); // scoop mouth
        break;
    case Style::Pickup:
        b.blob({0, L.bedFloor + 0.005f, (-L.hl + L.zRw) / 2}, {L.halfWidth(0) * 0.88f, 0.01f, (L.zRw + L.hl) / 2 - 0.1f}, 0.2f); // bed liner
        break;
    default:
        break;
    }
}

void brightParts(BodyBuilder& b) {
    const Lines& L = b.L;
    const Style st = L.style;
    const float bz = L.faceZ(true, L.s.clearance + 0.2f, 0), rz = L.faceZ(false, L.s.clearance + 0.2f, 0);
    // Exhaust tips under the tail: two for the quick cars, one for the rest.
    const bool twin = st != Style::Hatch && st != Style::Sedan && st != Style::Classic && st != Style::Pickup && st != Style::Police;
    const glm::mat3 along = glm::mat3(glm::rotate(glm::mat4(1), kPi / 2, kRight));
    auto tip = [&](float x) { b.blob({x, L.s.clearance + 0.05f, rz - 0.02f}, {0.04f, 0.07f, 0.04f}, 0.9f, along); };
    if (twin) { tip(L.hw * 0.45f); tip(-L.hw * 0.45f); }
    else tip(L.hw * 0.5f);
    // Door handles.
    const float hz = L.fourDoors ? L.zB + 0.12f : std::max(L.zB - 0.12f, L.s.rearAxle + L.archRadius + 0.25f);
    const float hy = L.yTop(hz) - 0.09f;
    b.mirroredBlob({L.sideX(hz, hy) + 0.004f, hy, hz}, {0.01f, 0.014f, 0.06f}, 0.3f);
    if (st == Style::Classic || st == Style::LuxuryGT) {
        // Chrome bumpers (or the grand car's chrome grille frame and belt strip).
        if (st == Style::Classic) {
            b.blob({0, L.s.clearance + 0.14f, bz - 0.02f}, {L.halfWidth(bz - 0.1f) * 1.0f, 0.06f, 0.08f}, 0.5f);
            b.blob({0, L.s.clearance + 0.15f, rz + 0.02f}, {L.halfWidth(rz + 0.1f) * 1.0f, 0.06f, 0.08f}, 0.5f);
        } else {
            const float gy = (L.s.clearance + L.s.noseHeight) / 2 + 0.03f, gz = L.faceZ(true, gy, 0);
            b.blob({0, gy, gz - 0.005f}, {L.halfWidth(gz) * 0.32f, (L.s.noseHeight - L.s.clearance) * 0.2f, 0.018f}, 0.2f);
        }
        b.sideLine(L.s.rearAxle + 0.1f, L.yTop(0) - 0.05f, L.s.frontAxle - 0.1f, L.yTop(0) - 0.05f, 0.012f, 0.003f);
    }
    if (st == Style::Roadster) {
        // Roll hoop behind the seats.
        const float deck = L.yTop(L.zRw + 0.1f);
        for (float x : {L.hw * 0.38f, -L.hw * 0.38f})
            b.arc({x, deck, L.zRw + 0.05f}, kRight, kUp, 0.17f, 0.022f, 0, kPi, 14);
        b.mirroredBlob({L.hw * 0.38f + 0.17f, deck + 0.02f, L.zRw + 0.05f}, {0.025f, 0.04f, 0.025f}, 0.8f);
    }
}

// The driver's door: the hull's left side between the door lines, in the hinge's own space.
void doorPart(BodyBuilder& b, const Vec3& hinge) {
    const Lines& L = b.L;
    const float front = L.s.frontAxle - L.archRadius - 0.08f;
    const float rear = L.fourDoors ? L.zB + 0.02f : std::max(L.zB - 0.02f, L.s.rearAxle + L.archRadius + 0.15f);
    std::vector<float> zs;
    const int along = detailed(16, b.detail);
    for (int i = 0; i <= along; ++i) zs.push_back(rear + 0.006f + (front - rear - 0.012f) * float(i) / float(along));
    const float low = L.s.clearance + 0.12f;
    auto side = [&](float z, float phi) {
        // phi 0..1 runs up the door from its foot to the belt.
        const float y = low + (L.yTop(z) - 0.035f - low) * phi;
        return Vec3(-L.sideX(z, y) - 0.003f, y, z) - hinge;
    };
    b.surface(side, zs, 0, 1, 10, 0, {-hinge.x, L.s.height * 0.4f - hinge.y, 0});
}

} // namespace

const std::vector<std::string>& carBodyStyles() {
    static const std::vector<std::string> styles{"Hatch",  "Sedan",       "Coupe",    "Muscle",     "HotHatch", "SportsCoupe",
                                                 "Rally",  "Roadster",    "GrandTourer", "Supercar", "Hypercar", "DriftKing",
                                                 "Police", "Pickup",      "LuxuryGT", "Classic"};
    return styles;
}

namespace {
// The coarser stand-in of a body, drawn while the car is small on the screen: a software
// renderer pays for every triangle that touches a block of pixels, however few it covers.
// Each level names the next; the last names none.
struct DetailLevel {
    std::string_view kind;
    float detail;
    bool outline;
};
constexpr std::array<DetailLevel, 4> kLevels{
    {{"car-body", 1.f, false}, {"car-body-far", 0.5f, false}, {"car-body-farther", 0.25f, false}, {"car-body-farthest", 0.125f, true}}};

std::optional<size_t> levelOf(std::string_view kind) {
    for (size_t i = 0; i < kLevels.size(); ++i)
        if (kLevels[i].kind == kind) return i;
    return std::nullopt;
}

constexpr std::array<const char*, 5> kPartNames{"body", "glass", "trim", "bright", "door"};

constexpr size_t kNumbers = 17;
std::array<float*, kNumbers> numbersOf(CarBodyShape& s) {
    return {&s.width, &s.height, &s.length, &s.clearance, &s.wheelRadius, &s.track, &s.frontAxle, &s.rearAxle,
            &s.noseHeight, &s.bonnetHeight, &s.bootHeight, &s.roofLength, &s.roofCentre, &s.windscreenRake, &s.rearRake,
            &s.shoulderWidth, &s.roofWidth};
}

std::optional<std::pair<CarBodyPart, CarBodyShape>> parseName(std::string_view name) {
    const auto p = splitName(name);
    if (p.size() != 3 + kNumbers || !levelOf(p[0])) return std::nullopt;
    const auto part = std::find(kPartNames.begin(), kPartNames.end(), p[1]);
    if (part == kPartNames.end() || !styleOf(p[2])) return std::nullopt;
    CarBodyShape s;
    s.style = std::string(p[2]);
    auto slots = numbersOf(s);
    for (size_t i = 0; i < kNumbers; ++i) {
        float v = 0;
        const auto [end, error] = std::from_chars(p[3 + i].data(), p[3 + i].data() + p[3 + i].size(), v);
        if (error != std::errc() || end != p[3 + i].data() + p[3 + i].size() || !(std::abs(v) <= 100)) return std::nullopt;
        *slots[i] = v;
    }
    if (s.width < 0.5f || s.length < 1.5f || s.height < 0.5f || s.wheelRadius < 0.1f || s.clearance < 0) return std::nullopt;
    return std::pair{CarBodyPart(part - kPartNames.begin()), s};
}
} // namespace

std::string carBodyMeshName(CarBodyPart part, const CarBodyShape& shape) {
    std::string name = std::string("car-body/") + kPartNames[size_t(part)] + "/" + shape.style;
    CarBodyShape copy = shape;
    auto slots = numbersOf(copy);
    char buffer[32];
    for (size_t i = 0; i < kNumbers; ++i) {
        const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, std::round(*slots[i] * 1000) / 1000, std::chars_format::fixed, 3);
        name += "/" + std::string(buffer, error == std::errc() ? end : buffer);
    }
    return name;
}

std::shared_ptr<Mesh> makeCarBodyMesh(const std::string& name) {
    const auto parsed = parseName(name);
    if (!parsed) return nullptr;
    const auto& [part, shape] = *parsed;
    const Lines lines(shape, *styleOf(shape.style));
    const size_t level = *levelOf(std::string_view(name).substr(0, name.find('/')));
    BodyBuilder b(name, lines, kLevels[level].detail, kLevels[level].outline);
    switch (part) {
    case CarBodyPart::Body: paintedBody(b); break;
    case CarBodyPart::Glass: glassParts(b); break;
    case CarBodyPart::Trim: trimParts(b); break;
    case CarBodyPart::Bright: brightParts(b); break;
    case CarBodyPart::Door: doorPart(b, carBodyPlace(shape, "DoorHinge")->centre); break;
    }
    std::shared_ptr<Mesh> mesh = b.m.take();
    if (level + 1 < kLevels.size()) mesh->distantName = std::string(kLevels[level + 1].kind) + name.substr(name.find('/'));
    return mesh;
}

std::optional<CarBodyPlace> carBodyPlace(const CarBodyShape& shape, std::string_view name) {
    const auto style = styleOf(shape.style);
    if (!style) return std::nullopt;
    const Lines L(shape, *style);
    const bool left = name.ends_with("Left");
    const float sign = left ? -1.f : 1.f;
    const std::string_view base = name.substr(0, name.size() - (left ? 4 : name.ends_with("Right") ? 5 : 0));
    const bool round = *style == Style::Classic;
    const float c = shape.clearance;
    auto onFace = [&](bool front, float x, float y, Vec3 size) {
        const float z = L.faceZ(front, y, x);
        return CarBodyPlace{{sign * x, y, z + (front ? 1.f : -1.f) * (size.z / 2 - 0.012f)}, size, false};
    };
    if (base == "Headlight" || base == "Headlamp") {
        const float y = std::max(shape.noseHeight - 0.1f, c + 0.3f);
        const float x = round ? L.hw * 0.62f : L.hw * 0.6f;
        CarBodyPlace p = onFace(true, x, y, round ? Vec3(0.2f, 0.2f, 0.05f) : Vec3(0.36f, 0.11f, 0.05f));
        p.round = round;
        if (base == "Headlamp") { p.centre.z += 0.06f; p.size = Vec3(0); p.round = false; }
        return p;
    }
    if (base == "FogLight") return onFace(true, L.hw * 0.68f, c + 0.17f, {0.16f, 0.07f, 0.04f});
    if (base == "MarkerFront") return onFace(true, L.hw * 0.84f, std::max(shape.noseHeight - 0.1f, c + 0.3f), {0.1f, 0.08f, 0.04f});
    const float tailY = std::max(shape.bootHeight - 0.13f, c + 0.35f);
    if (base == "TailLight" || base == "BrakeLight") {
        CarBodyPlace p = onFace(false, L.hw * 0.62f, tailY, round ? Vec3(0.16f, 0.16f, 0.05f) : Vec3(0.34f, 0.12f, 0.05f));
        p.round = round;
        if (base == "BrakeLight") p.centre.z -= 0.008f;
        return p;
    }
    if (base == "MarkerRear") return onFace(false, L.hw * 0.84f, tailY, {0.1f, 0.08f, 0.04f});
    if (name == "NumberPlate") {
        const float y = c + 0.3f;
        return CarBodyPlace{{0, y, L.faceZ(false, y, 0.3f) - 0.008f}, {0.52f, 0.12f, 0.01f}, false};
    }
    if (name == "AvatarBadge") {
        const float y = std::min(tailY - 0.02f, c + 0.52f);
        return CarBodyPlace{{-L.hw * 0.3f, y, L.faceZ(false, y, L.hw * 0.3f) - 0.006f}, {0.1f, 0.1f, 0.01f}, false};
    }
    if (name == "Flasher" || base == "LightBar") {
        const float top = L.open ? L.yTop(L.zRw) + 0.32f : L.roofTop;
        const float z = L.open ? L.zRw + 0.05f : (L.zR1 + L.zR2) / 2 + 0.05f;
        if (name == "Flasher") return CarBodyPlace{{L.open ? L.hw * 0.38f : 0, top + 0.06f, z}, {0.2f, 0.09f, 0.2f}, false};
        return CarBodyPlace{{sign * L.hw * 0.33f, top + 0.08f, z}, {L.hw * 0.5f, 0.06f, 0.2f}, false};
    }
    if (name == "DoorHinge") {
        const float front = shape.frontAxle - L.archRadius - 0.08f;
        const float y = (c + L.yTop(front)) / 2;
        return CarBodyPlace{{-L.sideX(front, y), y, front}, Vec3(0), false};
    }
    return std::nullopt;
}

} // namespace engine::content
