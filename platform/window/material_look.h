#pragma once
// How a material slot looks when drawn: the material's values with the renderer's property
// block laid over them. "_Tiling" and "_Offset" (first two components) replace the material's
// texture scale and offset, as the city's kerb and pavement scripts expect; "_Color",
// "_MainTex", "_Metallic", "_Glossiness" and "_EmissionColor" may be overridden as well. A
// material's "_Transparency" (0 to 1) takes that share off its colour's opacity.
#include "platform/engine/asset.h"
#include "platform/render/material_property_block.h"

#include <memory>

namespace window {

struct MaterialLook {
    std::shared_ptr<engine::Texture> texture;  // null: white
    engine::Color color = engine::Color::white();
    engine::Vec2 tiling{1, 1}, offset{0, 0};
    float metallic = 0;
    float glossiness = 0.5f;                    // the usual default of a standard material
    engine::Color emission = engine::Color::black();
    float alphaCutoff = -1;                     // below 0: no cut-out
    bool transparent = false;
    // A projector's picture ("_ShadowTex", the neon under a car): the slot draws as a glow.
    std::shared_ptr<engine::Texture> glow;
};

MaterialLook lookOf(const engine::Material& material, const engine::MaterialPropertyBlock* block);

} // namespace window
