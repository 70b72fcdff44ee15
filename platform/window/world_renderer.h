#pragma once
// Draws what the cameras see: lit meshes with their materials (texture, colour, metallic and
// glossiness, texture tiling and offset, emission, transparency), projector glows such as the
// neon under a car, particle effects and tyre smoke, 3D texts with their inline pictures, and
// world-space canvases.
#include "platform/window/frame_scene.h"
#include "platform/window/gl_program.h"
#include "platform/window/gpu_cache.h"
#include "platform/window/material_look.h"
#include "platform/window/render_stats.h"
#include "platform/window/sky.h"
#include "platform/window/smoke_puffs.h"
#include "platform/window/ui_builder.h"
#include "platform/window/ui_renderer.h"

#include <array>
#include <memory>
#include <unordered_map>
#include <vector>

namespace window {

class WorldRenderer {
public:
    WorldRenderer(GpuCache& cache, UiRenderer& ui, UiBuilder& builder);
    ~WorldRenderer();
    WorldRenderer(const WorldRenderer&) = delete;
    WorldRenderer& operator=(const WorldRenderer&) = delete;

    // Draws every camera of the frame into the current framebuffer of `screen` pixels. `gameTime`
    // drives the smoke; `ui` is the UI state world-space canvases show.
    void draw(const FrameScene& frame, engine::Vec2 screen, double gameTime, const ui_input::UiState& ui);
    // A top-down picture of the world's opaque surfaces for a minimap, `size` pixels square,
    // into a texture the renderer keeps for that map (transparent where there is nothing).
    // Leaves the framebuffer unbound: the caller sets its viewport again.
    GLuint drawMap(const FrameScene& frame, const MapItem& map, int size);
    // Frees the pictures of maps not drawn since the last call.
    void releaseUnusedMaps();
    const RenderStats& stats() const { return stats_; }
    void forgetSmoke() { smoke_.clear(); lastGameTime_ = -1; }

private:
    static constexpr int kMaxLightsPerDraw = 8;
    static constexpr size_t kMaxBillboards = 8192; // particles and smoke puffs drawn a frame
    struct DrawItem {
        const GpuMesh* mesh;
        engine::Mat4 model;
        MaterialLook look;
        GLuint texture;
        float distance; // from the camera: front to back for opaque, back to front for blending
        uint8_t lightCount = 0, suns = 0;       // the suns come first
        uint8_t lights[kMaxLightsPerDraw] = {}; // indices into the camera's light set
        int sortingOrder = 0;                   // the renderer's: orders blended surfaces first
    };
    struct LightSet;
    struct LitProgram;
    // The sky's light, the fog and its thickness of one pass.
    struct PassLook {
        engine::Vec3 sky{0}, ground{0}, fog{0};
        float fogDensity = 0;
        engine::Vec3 nightWindows{0}; // the light of lit windows, zero by day
    };
    // The pass's light and haze; `sky` is the sky it shows, if any.
    static PassLook lookOfCamera(const engine::Camera& camera, const SkyLook* sky);
    static SkyLook skyOf(const FrameScene& frame);
    // `pixelsAtUnit`: how many pixels a unit at a unit's distance covers (0: no stand-ins).
    void collect(const FrameScene& frame, const engine::Mat4& viewProjection, engine::Vec3 eye, const LightSet& lights,
                 float pixelsAtUnit);
    void drawSurfaces(const std::vector<DrawItem>& items, const engine::Mat4& viewProjection, engine::Vec3 eye,
                      const LightSet& lights, const PassLook& look);
    void drawGlows(const engine::Mat4& viewProjection);
    void drawShadows(const FrameScene& frame, const engine::Mat4& viewProjection);
    void drawBillboards(const FrameScene& frame, const engine::Mat4& view, const engine::Mat4& viewProjection);
    void drawTexts(const FrameScene& frame, const engine::Mat4& viewProjection, engine::Vec3 eye, engine::Vec2 screen,
                   const ui_input::UiState& ui);
    void chooseLights(const FrameScene& frame, engine::Vec3 eye, LightSet& out) const;

    GpuCache& cache_;
    UiRenderer& ui_;
    UiBuilder& builder_;
    // Compiled when first needed, one per count of suns and lamps, with and without cut-out.
    LitProgram& litProgram(int suns, int lamps, bool cutout);
    std::array<std::unique_ptr<LitProgram>, 3 * (kMaxLightsPerDraw + 1) * 2> lit_;
    uint64_t cameraPass_ = 0;
    std::unique_ptr<LightSet> lights_;
    GlProgram glow_, billboard_, shadow_;
    std::unique_ptr<SkyPainter> sky_; // made for the first camera that shows a sky
    GLint glowModel_ = -1, glowViewProjection_ = -1, glowColor_ = -1, billboardViewProjection_ = -1;
    GLint shadowModel_ = -1, shadowViewProjection_ = -1, shadowStrength_ = -1;
    GLuint billboardVao_ = 0, billboardVertices_ = 0, billboardIndices_ = 0;
    std::shared_ptr<engine::Mesh> glowQuad_;
    std::shared_ptr<engine::Texture> softDot_, shadowPatch_;

    std::vector<DrawItem> opaque_, transparent_, glows_;
    mutable std::vector<std::pair<float, const LightItem*>> lamps_;
    struct BillboardVertex {
        engine::Vec3 position;
        engine::Vec2 uv;
        uint32_t rgba;
    };
    std::vector<BillboardVertex> billboardData_;
    UiBatch textBatch_;
    TextLayout textLayout_;
    struct MapPicture {
        GLuint framebuffer = 0, color = 0, depth = 0;
        int size = 0;
        bool used = false;
    };
    std::unordered_map<const void*, MapPicture> maps_;
    SmokePuffs smoke_;
    double lastGameTime_ = -1;
    RenderStats stats_;
};

} // namespace window
