/*
 * Gives a renderer private copies of shared materials on demand and picks the property block for
 * each slot. sharedMaterials is public and can change at any time, so ownCopy() compares each slot
 * with the pointer recorded in ownCopies_ before deciding to clone.
 */
#include "platform/render/mesh_renderer.h"
#include "platform/engine/reflect.h"

namespace engine {

void Renderer::setSharedMaterial(std::shared_ptr<Material> m) {
    if (sharedMaterials.empty()) sharedMaterials.resize(1);
    sharedMaterials.front() = std::move(m);
}

std::shared_ptr<Material> Renderer::ownCopy(size_t slot) {
    // A reference, so the clone replaces the shared material in the slot itself. The slot must
    // exist.
    std::shared_ptr<Material>& m = sharedMaterials[slot];
    if (!m) return nullptr;
    if (ownCopies_.size() < sharedMaterials.size()) ownCopies_.resize(sharedMaterials.size(), nullptr);
    // Addresses are only compared, never followed. Assigning another material to the slot makes
    // them differ, and the next access clones that one.
    if (ownCopies_[slot] != m.get()) {
        m = m->clone(m->name() + " (Instance)");
        ownCopies_[slot] = m.get();
    }
    return m;
}

std::shared_ptr<Material> Renderer::material() { return sharedMaterials.empty() ? nullptr : ownCopy(0); }

const std::vector<std::shared_ptr<Material>>& Renderer::materials() {
    for (size_t i = 0; i < sharedMaterials.size(); ++i) ownCopy(i);
    return sharedMaterials;
}

void Renderer::setPropertyBlock(const MaterialPropertyBlock& block, size_t slot) {
    // Setting slot 2 first creates empty blocks for 0 and 1, which still fall back to the
    // renderer-wide block.
    if (slotBlocks_.size() <= slot) slotBlocks_.resize(slot + 1);
    slotBlocks_[slot] = block;
}

void Renderer::getPropertyBlock(MaterialPropertyBlock& out, size_t slot) const {
    if (slot < slotBlocks_.size()) out = slotBlocks_[slot];
    else out.clear();
}

bool Renderer::hasPropertyBlock() const {
    if (!block_.isEmpty()) return true;
    for (const auto& b : slotBlocks_)
        if (!b.isEmpty()) return true;
    return false;
}

const MaterialPropertyBlock* Renderer::propertyBlockFor(size_t slot) const {
    // The blocks are not merged: properties found only in block_ don't apply here. The pointer
    // lasts until slotBlocks_ is resized.
    if (slot < slotBlocks_.size() && !slotBlocks_[slot].isEmpty()) return &slotBlocks_[slot];
    return block_.isEmpty() ? nullptr : &block_;
}

void MeshFilter::bind(engine::TypeBuilder<MeshFilter>& t) {
    t.field("mesh", &MeshFilter::mesh);
}

void Renderer::bind(engine::TypeBuilder<Renderer>& t) {
    t.field("sharedMaterials", &Renderer::sharedMaterials).field("sortingOrder", &Renderer::sortingOrder);
}

} // namespace engine
