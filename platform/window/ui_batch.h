#pragma once
// Textured, coloured triangles in 2D, in drawing order, grouped into runs of one texture. The UI
// builder fills it; the UI renderer draws it on the screen or on a world-space canvas.
#include "platform/engine/asset.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace window {

struct UiVertex {
    engine::Vec2 position{0};
    engine::Vec2 uv{0};
    uint32_t rgba = 0xFFFFFFFF; // packed bytes r, g, b, a in memory order
};

struct UiRun {
    std::shared_ptr<engine::Texture> texture; // null: the font atlas (which has a white pixel)
    uint32_t picture = 0;                     // else a picture the window drew itself (a GL texture)
    uint32_t firstIndex = 0, indexCount = 0;
};

uint32_t packColor(const engine::Color& c);

class UiBatch {
public:
    // Corners in order around the quad; uvs likewise.
    void quad(const std::shared_ptr<engine::Texture>& texture, const engine::Vec2 (&p)[4], const engine::Vec2 (&uv)[4],
              const engine::Color& color);
    void triangle(const std::shared_ptr<engine::Texture>& texture, const engine::Vec2 (&p)[3], const engine::Vec2 (&uv)[3],
                  const engine::Color& color);
    // An axis-aligned quad: min is the bottom-left corner; uvMin the uv of the top-left one.
    void rect(const std::shared_ptr<engine::Texture>& texture, engine::Vec2 min, engine::Vec2 max, engine::Vec2 uvMin,
              engine::Vec2 uvMax, const engine::Color& color);
    // A picture the window drew itself, by its GL texture (rows bottom first, as GL draws them).
    void picture(uint32_t glTexture, engine::Vec2 min, engine::Vec2 max, const engine::Color& color);

    void clear();
    bool empty() const { return indices.empty(); }

    std::vector<UiVertex> vertices;
    std::vector<uint32_t> indices;
    std::vector<UiRun> runs;

private:
    void useTexture(const std::shared_ptr<engine::Texture>& texture, uint32_t picture = 0);
};

} // namespace window
