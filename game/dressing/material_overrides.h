#pragma once
// Per-piece looks on shared city materials: each script writes a property block (values that
// override the shader's for one renderer or one of its material slots) at creation and again
// whenever a value of the script is changed at run time, so the material itself stays shared.
// The shaders read "_Offset" and "_Tiling" as the texture's offset and scale.
#include "platform/engine/engine.h"
#include "platform/render/render.h"
#include "platform/engine/reflect.h"

namespace game {

// Initialize and SetProperties, run at creation and on a changed value, in that order.
class PropertyBlockScript : public engine::Component {
public:
    engine::Ref<engine::Renderer> rendererComponent;
    engine::MaterialPropertyBlock propertyBlock;

    void Initialize();
    void SetProperties();
    void onCreate() override { refresh(); }
    void onValidate() override { refresh(); }

protected:
    // Fills propertyBlock and writes it to the renderer, which is known to be there.
    virtual void writeProperties(engine::Renderer& renderer) = 0;
    void refresh() {
        Initialize();
        SetProperties();
    }
};

// Kerb stones: three grey variants, then yellow, then red, 0.2 apart along the texture.
class CurbColor : public PropertyBlockScript {
public:
    enum class Color { Gray = 0, Yellow = 1, Red = 2 };
    int materialIndex = 1;
    Color curbColor = Color::Gray;

    static void bind(engine::TypeBuilder<CurbColor>& t);

protected:
    void writeProperties(engine::Renderer& renderer) override;
};

// A window of a shared texture per piece.
class InstancedUVOffset : public PropertyBlockScript {
public:
    engine::Vec2 tiling{0, 0};
    engine::Vec2 offset{0, 0};

    static void bind(engine::TypeBuilder<InstancedUVOffset>& t);

protected:
    void writeProperties(engine::Renderer& renderer) override;
};

// Pavement tiles: a random cell of a 15 x 15 atlas, optionally scaled by the tile's size.
class SidewalkUV : public PropertyBlockScript {
public:
    bool includeScale = false;
    int materialIndex = 0;
    engine::Vec2 stepSize{1.0f / 15, 1.0f / 15};

    static void bind(engine::TypeBuilder<SidewalkUV>& t);

protected:
    void writeProperties(engine::Renderer& renderer) override;
};

// Renderers that draw with one of the listed materials get that material's id as drawing order,
// so they are drawn together; every other renderer gets 0.
class SortOrder : public engine::Component {
public:
    std::vector<engine::Ref<engine::Renderer>> renderers;
    std::vector<std::shared_ptr<engine::Material>> sortedMaterials;

    void onCreate() override;
    static void bind(engine::TypeBuilder<SortOrder>& t) {
        t.field("renderers", &SortOrder::renderers).field("sortedMaterials", &SortOrder::sortedMaterials);
    }
};

} // namespace game
