/*
 * Sets how often a renderer's texture repeats from the object's world size when the component is
 * created, and lists its two settings in bind.
 */
#include "platform/render/texture_tiling.h"

#include "platform/engine/reflect.h"
#include "platform/render/mesh_renderer.h"

#include <algorithm>
#include <cmath>

namespace engine {

void TextureTiling::onCreate() {
    Renderer* renderer = getComponent<Renderer>();
    if (!renderer || tileSize.x <= 0 || tileSize.y <= 0) return;
    const Vec3 size = glm::abs(object().lossyScale());
    // A box's sides differ in width; the wider one sets the spacing.
    const float across = std::max(size.x, size.z) / tileSize.x;
    const float floors = float(std::max(rows, 1));
    // With the defaults, a height of 30 gives round(8.57) = 9 floors, so up is 9 / 8 = 1.125; one
    // floor is the least.
    const float up = std::max(1.f, std::round(size.y / tileSize.y * floors)) / floors;
    MaterialPropertyBlock block;
    renderer->getPropertyBlock(block);
    block.setVector("_Tiling", {across, up, 0, 0});
    renderer->setPropertyBlock(block);
}

void TextureTiling::bind(engine::TypeBuilder<TextureTiling>& t) {
    t.field("tileSize", &TextureTiling::tileSize).field("rows", &TextureTiling::rows);
}

} // namespace engine
