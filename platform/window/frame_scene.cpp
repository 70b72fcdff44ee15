/*
 * Walks the world's object tree once per call and sorts what it finds into flat lists by kind for
 * drawing and sound. gatherFrame() empties the lists, starts a Gatherer at each object without a
 * parent, and then orders the cameras and screen canvases. The lists refer to live components by
 * pointer, so they hold good only while those components exist. Smoke and map entries depend on
 * build switches.
 */
#include "platform/window/frame_scene.h"


#include <algorithm>
#include <cmath>
#include <optional>

#ifdef CARCITY_WINDOW_TYRE_SMOKE
#include "platform/vehicle/tyre_smoke.h"
#endif
#ifdef CARCITY_WINDOW_MINIMAP
#include "platform/minimap/minimap.h"
#endif

namespace window {

void FrameScene::clear() {
    cameras.clear();
    meshes.clear();
    lights.clear();
    particles.clear();
    smoke.clear();
    texts.clear();
    screenCanvases.clear();
    worldCanvases.clear();
    audio.clear();
    maps.clear();
}

namespace {

// An object's own active flag is tested separately, in visit().
bool live(const engine::Component& c) { return c.enabled() && !c.removed(); }

class Gatherer {
public:
    explicit Gatherer(FrameScene& out) : out_(out) {}

    // Handles one object, then its children. An inactive or removed object ends the walk there,
    // which hides its whole subtree.
    void visit(engine::SceneObject& o, bool insideCanvas) {
        if (o.removed() || !o.activeSelf()) return;
        const engine::Mat4& model = o.localToWorld(); // cached until the object or a parent moves
        engine::Renderer* renderer = nullptr;
        const engine::MeshFilter* filter = nullptr;
        // Mesh and smoke entries depend on more than one component, so they are collected here and
        // added after the loop, whatever order the components come in.
        bool hasParticles = false;
        std::optional<SmokeSource> smoke;
        for (const auto& c : o.components()) {
            // A disabled component is passed over as if absent, so a switched-off particle effect
            // does not hold back the object's smoke below.
            if (!live(*c)) continue;
            engine::Component* p = c.get();
            if (auto* r = dynamic_cast<engine::Renderer*>(p)) renderer = r;
            else if (auto* f = dynamic_cast<engine::MeshFilter*>(p)) filter = f;
            else if (auto* l = dynamic_cast<engine::Light*>(p))
                out_.lights.push_back({l, engine::Vec3(model[3]), glm::normalize(engine::Vec3(model[2]))});
            else if (auto* e = dynamic_cast<engine::ParticleEffect*>(p)) {
                out_.particles.push_back(e);
                hasParticles = true;
            }
            else if (auto* t = dynamic_cast<engine::TextMesh3D*>(p)) out_.texts.push_back({t, model});
            else if (auto* cam = dynamic_cast<engine::Camera*>(p)) out_.cameras.push_back(cam);
            else if (auto* a = dynamic_cast<engine::AudioSource*>(p)) out_.audio.push_back(a);
            else if (auto* canvas = dynamic_cast<engine::Canvas*>(p)) {
                // Nested canvases draw as part of their root's tree.
                if (!insideCanvas) {
                    (canvas->renderMode == engine::CanvasMode::WorldSpace ? out_.worldCanvases : out_.screenCanvases)
                        .push_back({canvas, model});
                    // The parameter is this call's own copy: it marks the children as nested but
                    // leaves the object's siblings unaffected.
                    insideCanvas = true;
                }
            }
#ifdef CARCITY_WINDOW_MINIMAP
            else if (auto* m = dynamic_cast<minimap::MiniMap*>(p)) {
                if (m->target.get()) {
                    // The angle becomes a direction on the ground plane: heading 0 gives (0, 0, 1)
                    // and 90 degrees gives (1, 0, 0). A map that does not rotate keeps the first.
                    const float a = m->rotateWithTarget ? glm::radians(m->heading) : 0.f;
                    // Zoom narrows the area shown: a radius of 100 at zoom 2 covers 50. The lower
                    // bound prevents a division by zero.
                    out_.maps.push_back({m, m->center, {std::sin(a), 0, std::cos(a)}, m->worldRadius / std::max(m->zoom(), 1e-3f)});
                }
            }
#endif
#ifdef CARCITY_WINDOW_TYRE_SMOKE
            else if (auto* s = dynamic_cast<vehicle::TyreSmoke*>(p)) {
                smoke = SmokeSource{s, s->emitting, s->emissionRate, s->color, s->emitPoint};
            }
#endif
        }
        // Smoke with a particle effect of its own is drawn as that effect.
        if (smoke && !hasParticles) out_.smoke.push_back(*smoke);
        // The filter may still be null here, for a renderer whose object has no live MeshFilter.
        if (renderer) out_.meshes.push_back({renderer, filter, model});
        for (engine::SceneObject* child : o.children()) visit(*child, insideCanvas);
    }

private:
    FrameScene& out_;
};

} // namespace

void gatherFrame(engine::World& world, FrameScene& out) {
    out.clear();
    Gatherer g(out);
    // Children are reached through their parents, so starting from them as well would list them
    // twice.
    for (const auto& o : world.objects())
        if (!o->parent()) g.visit(*o, false);
    // Lower depths come first, and the stable sort keeps cameras of equal depth in the order they
    // were found, so they do not swap places between frames.
    std::stable_sort(out.cameras.begin(), out.cameras.end(), [](auto* a, auto* b) { return a->depth < b->depth; });
    std::stable_sort(out.screenCanvases.begin(), out.screenCanvases.end(),
                     [](const CanvasItem& a, const CanvasItem& b) { return a.canvas->sortOrder < b.canvas->sortOrder; });
}

} // namespace window
