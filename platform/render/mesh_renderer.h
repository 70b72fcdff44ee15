#pragma once
// What draws an object: MeshFilter holds its mesh, MeshRenderer its materials and per-renderer
// property overrides.
#include "platform/engine/engine.h"
#include "platform/render/material_property_block.h"

#include <memory>
#include <vector>

namespace engine {

class MeshFilter : public Component {
public:
    std::shared_ptr<Mesh> mesh;

    static void bind(engine::TypeBuilder<MeshFilter>& t);
};

class Renderer : public Component {
public:
    // One material per slot (per sub-mesh). They are shared: changing one changes every renderer
    // that draws with it.
    std::vector<std::shared_ptr<Material>> sharedMaterials;
    // Blended surfaces are drawn in increasing order, then back to front.
    int sortingOrder = 0;

    std::shared_ptr<Material> sharedMaterial() const { return sharedMaterials.empty() ? nullptr : sharedMaterials.front(); }
    void setSharedMaterial(std::shared_ptr<Material> m);

    // The renderer's own copy of slot 0, made on first access and kept from then on; changing it
    // leaves the shared material and every other renderer alone. Null for an empty slot.
    std::shared_ptr<Material> material();
    // Own copies of every slot, as material() makes them.
    const std::vector<std::shared_ptr<Material>>& materials();

    // The block is copied in; an empty block removes the override. A slot's own block, when it has
    // one, replaces the renderer-wide block for that slot.
    void setPropertyBlock(const MaterialPropertyBlock& block) { block_ = block; }
    void setPropertyBlock(const MaterialPropertyBlock& block, size_t slot);
    void getPropertyBlock(MaterialPropertyBlock& out) const { out = block_; }
    void getPropertyBlock(MaterialPropertyBlock& out, size_t slot) const;
    bool hasPropertyBlock() const;
    // The overrides that apply when slot `slot` is drawn, or null.
    const MaterialPropertyBlock* propertyBlockFor(size_t slot) const;

    static void bind(engine::TypeBuilder<Renderer>& t);

private:
    std::shared_ptr<Material> ownCopy(size_t slot);
    // Which slots hold a copy this renderer made; a copy replaced by another material is not ours.
    std::vector<const Material*> ownCopies_;
    MaterialPropertyBlock block_;
    std::vector<MaterialPropertyBlock> slotBlocks_;
};

class MeshRenderer : public Renderer {};

} // namespace engine
