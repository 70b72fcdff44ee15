/*
 * Writes per-renderer texture offsets and scales into property blocks, and gives renderers a
 * drawing order by material. The block scripts share one path: Initialize finds the renderer and
 * empties the block, then SetProperties passes the renderer to the subclass's writeProperties.
 * That step reads the present block, changes its own values and writes the block back. SortOrder
 * stands apart and makes a single pass over the world's renderers at creation.
 */
#include "game/dressing/material_overrides.h"

#include <algorithm>

namespace game {

namespace {
constexpr int kAtlasCells = 15;

// A slot the renderer does not have is refused: the index comes from scene data, and writing
// it would grow the renderer's block list to whatever the number says.
bool hasSlot(engine::Renderer& renderer, int slot, engine::Component& script) {
    // The sign is tested before the cast, which would turn -1 into a huge number. Slot 0 passes
    // even when the material list is empty.
    if (slot >= 0 && size_t(slot) < std::max<size_t>(renderer.sharedMaterials.size(), 1)) return true;
    script.world().log().write(script.type().name + " on \"" + script.object().name() + "\": material slot " +
                               std::to_string(slot) + " is not one of the renderer's");
    return false;
}
} // namespace

void PropertyBlockScript::Initialize() {
    rendererComponent = getComponent<engine::Renderer>();
    propertyBlock = engine::MaterialPropertyBlock();
}

void PropertyBlockScript::SetProperties() {
    // With no renderer known, this call only looks for one and writes nothing. After refresh() has
    // run Initialize, getting here means the object has no renderer.
    if (!rendererComponent) {
        Initialize();
        return;
    }
    writeProperties(*rendererComponent);
}

void CurbColor::writeProperties(engine::Renderer& renderer) {
    if (!hasSlot(renderer, materialIndex, *this)) return;
    // Reading the slot's block first keeps the other values set on it, since the write below
    // replaces the block as a whole.
    renderer.getPropertyBlock(propertyBlock, size_t(materialIndex));
    switch (curbColor) {
    // Picks 0, 0.2 or 0.4. The draw is repeated on each call, so changing any value of the script
    // at run time can also change the shade of grey.
    case Color::Gray: propertyBlock.setVector("_Offset", {0.2f * float(world().random().index(3)), 0, 0, 0}); break;
    case Color::Yellow: propertyBlock.setVector("_Offset", {0.6f, 0, 0, 0}); break;
    case Color::Red: propertyBlock.setVector("_Offset", {0.8f, 0, 0, 0}); break;
    // A colour number outside the enum leaves the offset as it was read.
    default: break;
    }
    renderer.setPropertyBlock(propertyBlock, size_t(materialIndex));
}

void CurbColor::bind(engine::TypeBuilder<CurbColor>& t) {
    t.field("materialIndex", &CurbColor::materialIndex)
        .field("curbColor", &CurbColor::curbColor)
        .field("rendererComponent", &CurbColor::rendererComponent)
        .method("Initialize", &CurbColor::Initialize)
        .method("SetProperties", &CurbColor::SetProperties);
}

void InstancedUVOffset::writeProperties(engine::Renderer& renderer) {
    // No slot is given, so the block applies to the renderer as a whole and needs no slot check.
    renderer.getPropertyBlock(propertyBlock);
    propertyBlock.setVector("_Tiling", {tiling.x, tiling.y, 0, 0});
    propertyBlock.setVector("_Offset", {offset.x, offset.y, 0, 0});
    renderer.setPropertyBlock(propertyBlock);
}

void InstancedUVOffset::bind(engine::TypeBuilder<InstancedUVOffset>& t) {
    t.field("rendererComponent", &InstancedUVOffset::rendererComponent)
        .field("tiling", &InstancedUVOffset::tiling)
        .field("offset", &InstancedUVOffset::offset)
        .method("Initialize", &InstancedUVOffset::Initialize)
        .method("SetProperties", &InstancedUVOffset::SetProperties);
}

void SidewalkUV::writeProperties(engine::Renderer& renderer) {
    if (!hasSlot(renderer, materialIndex, *this)) return;
    renderer.getPropertyBlock(propertyBlock, size_t(materialIndex));
    // Column and row are drawn separately, so each cell is equally likely. With the default step,
    // 3 and 7 give an offset of 0.2 and about 0.467.
    const int a = world().random().index(kAtlasCells);
    const int b = world().random().index(kAtlasCells);
    propertyBlock.setVector("_Offset", {stepSize.x * float(a), stepSize.y * float(b), 0, 0});
    if (includeScale) {
        // The tile lies flat, so its x and z scales count: a 4 by 2 tile repeats the texture 4 by
        // 2 times. Lossy scale includes the parents' scaling.
        const engine::Vec3 size = object().lossyScale();
        propertyBlock.setVector("_Tiling", {size.x, size.z, 0, 0});
    }
    renderer.setPropertyBlock(propertyBlock, size_t(materialIndex));
}

void SidewalkUV::bind(engine::TypeBuilder<SidewalkUV>& t) {
    t.field("includeScale", &SidewalkUV::includeScale)
        .field("materialIndex", &SidewalkUV::materialIndex)
        .field("stepSize", &SidewalkUV::stepSize)
        .field("rendererComponent", &SidewalkUV::rendererComponent)
        .method("Initialize", &SidewalkUV::Initialize)
        .method("SetProperties", &SidewalkUV::SetProperties);
}

void SortOrder::onCreate() {
    // The list is rebuilt from the world, so entries from scene data are dropped, and renderers
    // created later keep their own order.
    renderers.clear();
    for (engine::Renderer* r : world().findComponents<engine::Renderer>()) renderers.emplace_back(r);
    for (const engine::Ref<engine::Renderer>& ref : renderers) {
        engine::Renderer* r = ref.get();
        if (!r) continue;
        const std::shared_ptr<engine::Material> shared = r->sharedMaterial();
        // Materials match by identity, not by content: an equal copy of a listed material is not
        // found. The null test comes first, so a renderer without a material gets 0.
        const bool listed = shared && std::find(sortedMaterials.begin(), sortedMaterials.end(), shared) != sortedMaterials.end();
        r->sortingOrder = listed ? shared->instanceId() : 0;
    }
}

} // namespace game
