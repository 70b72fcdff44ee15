#pragma once
// A texture being painted: every generator fills pixels from a function of the position.
#include "platform/engine/asset.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>

namespace engine::content {

inline Color mix(const Color& a, const Color& b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

inline Color rgb(uint32_t hex) {
    return {float(hex >> 16 & 255) / 255.f, float(hex >> 8 & 255) / 255.f, float(hex & 255) / 255.f, 1};
}

// Hue in turns (wrapping), saturation and value from 0 to 1.
inline Color hsv(float hue, float saturation, float value) {
    const float h = (hue - std::floor(hue)) * 6.f;
    auto channel = [&](float k) {
        const float t = std::fmod(k + h, 6.f);
        return value * (1.f - saturation * std::clamp(std::min(t, 4.f - t), 0.f, 1.f));
    };
    return {channel(5), channel(3), channel(1), 1};
}

inline Color scaled(const Color& c, float k) { return {c.r * k, c.g * k, c.b * k, c.a}; }

// "a" drawn over "b" by a's alpha.
inline Color over(const Color& a, const Color& b) {
    const float alpha = a.a + b.a * (1 - a.a);
    if (alpha <= 0) return Color::clear();
    auto channel = [&](float x, float y) { return (x * a.a + y * b.a * (1 - a.a)) / alpha; };
    return {channel(a.r, b.r), channel(a.g, b.g), channel(a.b, b.b), alpha};
}

class PixelCanvas {
public:
    PixelCanvas(std::string name, int size) : texture_(std::make_shared<Texture>(std::move(name))) {
        texture_->width = texture_->height = size;
        texture_->rgba.assign(size_t(size) * size_t(size) * 4, 0);
    }
    int size() const { return texture_->width; }

    void set(int x, int y, const Color& c) {
        uint8_t* p = &texture_->rgba[(size_t(y) * size_t(size()) + size_t(x)) * 4];
        const float channel[4] = {c.r, c.g, c.b, c.a};
        // Rounds half up, as lround does for these non-negative values, without the library call.
        for (int i = 0; i < 4; ++i) p[i] = uint8_t(std::clamp(channel[i], 0.f, 1.f) * 255.f + 0.5f);
    }

    // Fills each pixel with f(u, v): u, v in [0, 1) at pixel centres, v = 0 on the top row.
    template <class F> void paint(F&& f) {
        const int n = size();
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) set(x, y, f((float(x) + 0.5f) / float(n), (float(y) + 0.5f) / float(n)));
    }

    // As paint, averaging four samples per pixel so that shape edges come out smooth.
    template <class F> void paintSmooth(F&& f) {
        const int n = size();
        const float step = 1.f / float(n);
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                Color sum{0, 0, 0, 0};
                for (int s = 0; s < 4; ++s) {
                    const Color c = f((float(x) + 0.25f + 0.5f * float(s & 1)) * step, (float(y) + 0.25f + 0.5f * float(s >> 1)) * step);
                    // Premultiplied, so transparent samples do not darken the edge.
                    sum = {sum.r + c.r * c.a, sum.g + c.g * c.a, sum.b + c.b * c.a, sum.a + c.a};
                }
                set(x, y, sum.a > 0 ? Color{sum.r / sum.a, sum.g / sum.a, sum.b / sum.a, sum.a / 4} : Color::clear());
            }
    }

    std::shared_ptr<Texture> take() { return std::move(texture_); }

private:
    std::shared_ptr<Texture> texture_;
};

} // namespace engine::content
