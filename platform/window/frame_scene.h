#pragma once
// What one frame shows, gathered from the World in a single walk down the active hierarchy:
// cameras, mesh renderers with their world matrices, lights, particle effects, tyre smoke, 3D
// texts and canvases. The renderers draw from this; nothing here touches the GPU, so tests can
// check what would be drawn without a window.
#include "platform/render/render.h"
#include "platform/ui/ui.h"

#include <optional>
#include <vector>

namespace window {

struct MeshItem {
    engine::Renderer* renderer = nullptr;
    const engine::MeshFilter* filter = nullptr; // null: nothing to draw unless a material glows
    engine::Mat4 model{1};
};

struct LightItem {
    const engine::Light* light = nullptr;
    engine::Vec3 position{0};
    engine::Vec3 direction{0, 0, 1}; // where it shines (the object's forward)
};

struct TextItem {
    const engine::TextMesh3D* text = nullptr;
    engine::Mat4 model{1};
};

// A soft shadow on the ground: a rectangle round `centre` spanned by `halfRight` and
// `halfForward` (horizontal half extents), darkening by up to `strength`.
struct ShadowItem {
    engine::Vec3 centre{0};
    engine::Vec3 halfRight{0.5f, 0, 0}, halfForward{0, 0, 0.5f};
    float strength = 0.5f;
};

// Tyre smoke as the vehicle package reports it; the renderer turns it into puffs.
struct SmokeSource {
    const void* key = nullptr; // stable for the life of its component
    bool emitting = false;
    float rate = 0;            // puffs per second
    engine::Color color{};
    engine::Vec3 point{0};
};

// A minimap to picture from above: around `center`, `radius` world units to its edge, with `up`
// (a horizontal direction) at the top.
struct MapItem {
    const engine::Component* map = nullptr;
    engine::Vec3 center{0};
    engine::Vec3 up{0, 0, 1};
    float radius = 100;
};

// The root canvas and the world matrix of its object (world-space canvases are placed by it).
struct CanvasItem {
    const engine::Canvas* canvas = nullptr;
    engine::Mat4 model{1};
};

struct FrameScene {
    std::vector<const engine::Camera*> cameras;  // in increasing depth
    std::vector<MeshItem> meshes;
    std::vector<LightItem> lights;
    std::vector<const engine::ParticleEffect*> particles;
    std::vector<SmokeSource> smoke;
    std::vector<TextItem> texts;
    std::vector<CanvasItem> screenCanvases;      // in increasing sort order, then scene order
    std::vector<CanvasItem> worldCanvases;
    std::vector<const engine::AudioSource*> audio;
    std::vector<MapItem> maps;
    std::vector<ShadowItem> shadows;             // under cars (from their wheels) and pickups
    // Where the first camera looks from instead of its own pose (a replay's free camera).
    struct ViewPose {
        engine::Vec3 position{0};
        engine::Quat rotation{1, 0, 0, 0};
    };
    std::optional<ViewPose> view;

    void clear();
};

// Fills `out` (clearing it first; its storage is reused from frame to frame).
void gatherFrame(engine::World& world, FrameScene& out);

} // namespace window
