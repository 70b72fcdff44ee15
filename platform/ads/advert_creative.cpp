/*
 * Paints advert pictures in memory from a small table of colours and texts. An advert number is
 * wrapped onto the table, and its picture is then built back to front: sky, sun, ground, road,
 * car. Later shapes overwrite earlier ones, so the order of the drawing calls is what hides the
 * parts that lie behind.
 */
#include "platform/ads/advert_creative.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

namespace ads {

namespace {

constexpr int kWidth = 320, kHeight = 180;
constexpr int kHorizon = 110; // rows from the top

const std::array<Creative, kCreativeCount> kCreatives{{
    {"ZIPPY TYRES", "Grip on every corner", {0.16f, 0.10f, 0.45f, 1}, {1.0f, 0.55f, 0.20f, 1}, {0.10f, 0.75f, 0.95f, 1}},
    {"SUNSET WAX", "A shine that outlasts the road", {0.05f, 0.25f, 0.45f, 1}, {1.0f, 0.80f, 0.35f, 1}, {0.95f, 0.20f, 0.35f, 1}},
    {"CITY FUEL", "Fill up, drive on", {0.30f, 0.05f, 0.30f, 1}, {1.0f, 0.45f, 0.55f, 1}, {0.95f, 0.85f, 0.15f, 1}},
}};

engine::Color mix(const engine::Color& a, const engine::Color& b, float t) {
    t = std::clamp(t, 0.f, 1.f);
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, 1};
}

// Draws into a texture it does not own, so the texture must outlive it.
class Pixels {
public:
    // Filling with 255 also sets the alpha bytes, which set() never touches, so the picture is
    // opaque.
    explicit Pixels(engine::Texture& t) : t_(t) { t_.rgba.assign(size_t(kWidth) * kHeight * 4, 255); }
    void set(int x, int y, const engine::Color& c) {
        // Clipping here lets shapes run over the edge.
        if (x < 0 || y < 0 || x >= kWidth || y >= kHeight) return;
        // Four bytes per pixel, row by row: x 2, y 1 starts at (320 + 2) * 4 = 1288.
        uint8_t* p = &t_.rgba[(size_t(y) * kWidth + size_t(x)) * 4];
        const float channels[3] = {c.r, c.g, c.b};
        for (int i = 0; i < 3; ++i) p[i] = uint8_t(std::lround(std::clamp(channels[i], 0.f, 1.f) * 255));
    }
    // The end column and row are excluded, so y to y + 1 is a single row.
    void box(int x0, int y0, int x1, int y1, const engine::Color& c) {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) set(x, y, c);
    }
    void disc(float cx, float cy, float r, const engine::Color& c) {
        for (int y = int(cy - r); y <= int(cy + r); ++y)
            for (int x = int(cx - r); x <= int(cx + r); ++x)
                if (std::hypot(float(x) - cx, float(y) - cy) <= r) set(x, y, c);
    }

private:
    engine::Texture& t_;
};

} // namespace

// The second modulo handles negative numbers: -1 gives -1, then 2, the last creative; 3 gives 0.
const Creative& creative(int index) { return kCreatives[size_t(((index % kCreativeCount) + kCreativeCount) % kCreativeCount)]; }

std::shared_ptr<engine::Texture> creativePicture(int index) {
    const Creative& c = creative(index);
    auto texture = std::make_shared<engine::Texture>("advert/" + std::string(c.brand));
    texture->width = kWidth;
    texture->height = kHeight;
    Pixels px(*texture);
    // Sky from its colour down to the glow at the horizon, and the sun sitting on it.
    for (int y = 0; y < kHorizon; ++y) px.box(0, y, kWidth, y + 1, mix(c.sky, c.glow, float(y) / kHorizon));
    // Centred 8 rows above the horizon with radius 26, so the ground painted next cuts off its
    // lower part.
    px.disc(kWidth * 0.72f, kHorizon - 8.f, 26, mix(c.glow, {1, 1, 0.9f, 1}, 0.6f));
    // The ground, and a road narrowing to the horizon with its dashed middle line.
    const engine::Color ground{0.08f, 0.12f, 0.10f, 1}, asphalt{0.20f, 0.20f, 0.24f, 1}, paint{0.95f, 0.95f, 0.85f, 1};
    for (int y = kHorizon; y < kHeight; ++y) {
        const float depth = float(y - kHorizon) / float(kHeight - kHorizon); // 0 far, 1 near
        px.box(0, y, kWidth, y + 1, ground);
        // Half the road's width in pixels, from 6 at the horizon to almost 156 at the bottom edge.
        const float half = 6 + depth * 150;
        px.box(int(kWidth / 2.f - half), y, int(kWidth / 2.f + half), y + 1, asphalt);
        // Even bands are painted and odd ones left as asphalt. The square root makes the bands
        // grow towards the viewer: band 0 is one row high, band 10 about ten.
        if (int(std::sqrt(depth) * 12) % 2 == 0) px.box(int(kWidth / 2.f - 1 - depth * 3), y, int(kWidth / 2.f + 1 + depth * 3), y + 1, paint);
    }
    // The advertised car from behind: body, cabin, rear lights and wheels.
    const engine::Color glass{0.10f, 0.12f, 0.18f, 1}, tyre{0.05f, 0.05f, 0.06f, 1}, lamp{1, 0.15f, 0.1f, 1};
    px.box(112, 122, 208, 158, c.car);
    px.box(128, 104, 192, 124, c.car);
    px.box(134, 108, 186, 122, glass);
    px.box(116, 130, 132, 138, lamp);
    px.box(188, 130, 204, 138, lamp);
    // The tyres start two rows above the body's lower edge, so no gap shows.
    px.box(114, 156, 134, 170, tyre);
    px.box(186, 156, 206, 170, tyre);
    return texture;
}

} // namespace ads
