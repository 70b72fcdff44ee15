/*
 * Appends shapes to shared vertex and index lists and notes which stretch of indices uses which
 * texture. A shape first calls useTexture(), then adds its vertices and indices, then raises the
 * last run's count; that order matters because a new run takes its start from the current end of
 * the indices.
 */
#include "platform/window/ui_batch.h"

#include <algorithm>
#include <cmath>

namespace window {

uint32_t packColor(const engine::Color& c) {
    // Clamped before rounding, so a value above 1 cannot spill into the next channel. 0.5 becomes
    // 128.
    auto byte = [](float v) { return uint32_t(std::lround(std::clamp(v, 0.f, 1.f) * 255.f)); };
    return byte(c.r) | byte(c.g) << 8 | byte(c.b) << 16 | byte(c.a) << 24;
}

void UiBatch::clear() {
    vertices.clear();
    indices.clear();
    runs.clear();
}

void UiBatch::useTexture(const std::shared_ptr<engine::Texture>& texture, uint32_t picture) {
    // Only the last run is extended. Joining an earlier run of the same texture would change the
    // drawing order.
    if (runs.empty() || runs.back().texture != texture || runs.back().picture != picture)
        runs.push_back({texture, picture, uint32_t(indices.size()), 0});
}

void UiBatch::quad(const std::shared_ptr<engine::Texture>& texture, const engine::Vec2 (&p)[4], const engine::Vec2 (&uv)[4],
                   const engine::Color& color) {
    // Leaves before a run is opened, so invisible shapes do not split runs.
    if (color.a <= 0) return;
    useTexture(texture);
    const uint32_t base = uint32_t(vertices.size());
    const uint32_t rgba = packColor(color);
    for (int i = 0; i < 4; ++i) vertices.push_back({p[i], uv[i], rgba});
    indices.insert(indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    runs.back().indexCount += 6;
}

void UiBatch::triangle(const std::shared_ptr<engine::Texture>& texture, const engine::Vec2 (&p)[3], const engine::Vec2 (&uv)[3],
                       const engine::Color& color) {
    if (color.a <= 0) return;
    useTexture(texture);
    const uint32_t base = uint32_t(vertices.size());
    const uint32_t rgba = packColor(color);
    for (int i = 0; i < 3; ++i) vertices.push_back({p[i], uv[i], rgba});
    indices.insert(indices.end(), {base, base + 1, base + 2});
    runs.back().indexCount += 3;
}

void UiBatch::rect(const std::shared_ptr<engine::Texture>& texture, engine::Vec2 min, engine::Vec2 max, engine::Vec2 uvMin,
                   engine::Vec2 uvMax, const engine::Color& color) {
    const engine::Vec2 p[4] = {{min.x, min.y}, {max.x, min.y}, {max.x, max.y}, {min.x, max.y}};
    // v grows downwards in these textures, so the bottom corners take uvMax.y.
    const engine::Vec2 uv[4] = {{uvMin.x, uvMax.y}, {uvMax.x, uvMax.y}, {uvMax.x, uvMin.y}, {uvMin.x, uvMin.y}};
    quad(texture, p, uv, color);
}

void UiBatch::picture(uint32_t glTexture, engine::Vec2 min, engine::Vec2 max, const engine::Color& color) {
    if (color.a <= 0) return;
    useTexture(nullptr, glTexture);
    const uint32_t base = uint32_t(vertices.size());
    const uint32_t rgba = packColor(color);
    const engine::Vec2 p[4] = {{min.x, min.y}, {max.x, min.y}, {max.x, max.y}, {min.x, max.y}};
    // No flip here: the rows start at the bottom, as the positions do.
    const engine::Vec2 uv[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int i = 0; i < 4; ++i) vertices.push_back({p[i], uv[i], rgba});
    indices.insert(indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    runs.back().indexCount += 6;
}

} // namespace window
