/*
 * Resolves one material slot into plain values for drawing. The material's own values come first,
 * the optional property block replaces those it holds, and only then are ranges clamped and
 * cut-out and transparency derived, so the derived values follow the overrides.
 */
#include "platform/window/material_look.h"

#include <algorithm>

namespace window {

namespace {
bool contains(const std::string& s, const char* word) { return s.find(word) != std::string::npos; }
} // namespace

// A null block means no overrides. A float or colour missing from the material leaves the default
// set in MaterialLook.
MaterialLook lookOf(const engine::Material& m, const engine::MaterialPropertyBlock* block) {
    MaterialLook look;
    look.texture = m.mainTexture;
    look.color = m.color;
    look.tiling = m.mainTextureScale;
    look.offset = m.mainTextureOffset;
    if (auto it = m.floats.find("_Metallic"); it != m.floats.end()) look.metallic = it->second;
    if (auto it = m.floats.find("_Glossiness"); it != m.floats.end()) look.glossiness = it->second;
    if (auto it = m.colors.find("_EmissionColor"); it != m.colors.end()) look.emission = it->second;
    look.glow = m.getTexture("_ShadowTex");

    if (block) {
        if (block->hasTexture("_MainTex")) look.texture = block->getTexture("_MainTex");
        if (block->hasVector("_Color")) look.color = block->getColor("_Color");
        if (block->hasVector("_Tiling")) look.tiling = engine::Vec2(block->getVector("_Tiling"));
        if (block->hasVector("_Offset")) look.offset = engine::Vec2(block->getVector("_Offset"));
        if (block->hasFloat("_Metallic")) look.metallic = block->getFloat("_Metallic");
        if (block->hasFloat("_Glossiness")) look.glossiness = block->getFloat("_Glossiness");
        if (block->hasVector("_EmissionColor")) look.emission = block->getColor("_EmissionColor");
        if (block->hasTexture("_ShadowTex")) look.glow = block->getTexture("_ShadowTex");
    }
    // Clamped after the block is applied, so values from either source end up within 0 to 1.
    look.metallic = std::clamp(look.metallic, 0.f, 1.f);
    look.glossiness = std::clamp(look.glossiness, 0.f, 1.f);
    if (contains(m.shader, "Cutout")) {
        // Read from the material alone; a "_Cutoff" in the block has no effect here.
        auto it = m.floats.find("_Cutoff");
        look.alphaCutoff = it == m.floats.end() ? 0.5f : it->second;
    }
    // See-through glass keeps the colour its scripts give it (opaque, from a shared colour table)
    // and lets this much of what lies behind show through.
    if (auto it = m.floats.find("_Transparency"); it != m.floats.end()) look.color.a *= 1.f - std::clamp(it->second, 0.f, 1.f);
    // Uses the alpha left after "_Transparency": 1 with a transparency of 0.4 becomes 0.6, hence
    // transparent. The shader's name can also decide it at full alpha.
    look.transparent = look.color.a < 0.999f || contains(m.shader, "Transparent") || contains(m.shader, "Fade");
    return look;
}

} // namespace window
