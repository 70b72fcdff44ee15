/*
 * Turns the live World into the flat lists that a frame is drawn and heard from. gatherFrame
 * empties the lists, walks down from each root object and sorts what must be drawn in order. The
 * walk files each enabled component under its kind, while wheels are first collected per car body
 * and become shadows only once the whole tree has been seen. Entries mostly point at the
 * components themselves, so they must be used before those components are destroyed.
 */
#include "platform/window/frame_scene.h"


#include <algorithm>
#include <cmath>
#include <optional>

#ifdef CARCITY_WINDOW_TYRE_SMOKE
#include "platform/physics/wheel_collider.h"
#include "platform/vehicle/tyre_smoke.h"
#endif
#ifdef CARCITY_WINDOW_MINIMAP
#include "platform/minimap/minimap.h"
#endif

namespace window {

// Leaves the view pose alone, since that is set from outside rather than gathered. Clearing a
// vector keeps its capacity, which spares new allocations each frame.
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
    shadows.clear();
}

namespace {

bool live(const engine::Component& c) { return c.enabled() && !c.removed(); }

class Gatherer {
public:
    explicit Gatherer(FrameScene& out) : out_(out) {}

    // Returning early on an inactive object skips its whole subtree. insideCanvas is passed by
    // value, so a canvas marks its own descendants but not its siblings.
    void visit(engine::SceneObject& o, bool insideCanvas) {
        if (o.removed() || !o.activeSelf()) return;
        const engine::Mat4& model = o.localToWorld(); // cached until the object or a parent moves
        engine::Renderer* renderer = nullptr;
        const engine::MeshFilter* filter = nullptr;
        bool hasParticles = false;
        // Held back until the loop ends, because a particle effect may come after the smoke in the
        // component list.
        std::optional<SmokeSource> smoke;
        for (const auto& c : o.components()) {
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
                    insideCanvas = true;
                }
            }
#ifdef CARCITY_WINDOW_MINIMAP
            else if (auto* m = dynamic_cast<minimap::MiniMap*>(p)) {
                if (m->target.get()) {
                    // The heading turns the map's up direction: 0 degrees gives +z, 90 degrees
                    // gives +x. Zoom divides the radius, so 100 units at zoom 2 show 50; the floor
                    // of 0.001 prevents division by zero.
                    const float a = m->rotateWithTarget ? glm::radians(m->heading) : 0.f;
                    out_.maps.push_back({m, m->center, {std::sin(a), 0, std::cos(a)}, m->worldRadius / std::max(m->zoom(), 1e-3f)});
                }
            }
#endif
#ifdef CARCITY_WINDOW_TYRE_SMOKE
            else if (auto* s = dynamic_cast<vehicle::TyreSmoke*>(p)) {
                smoke = SmokeSource{s, s->emitting, s->emissionRate, s->color, s->emitPoint};
            }
            else if (auto* w = dynamic_cast<engine::WheelCollider*>(p)) addWheel(*w);
#endif
            else if (auto* cs = dynamic_cast<engine::ContactShadow*>(p)) {
                // Size is the full width, so each half extent is half of it. The axes are the
                // world's x and z, so this shadow does not turn with its object.
                const float half = cs->size * 0.5f;
                out_.shadows.push_back({engine::Vec3(model[3]) + engine::Vec3(0, 0.03f, 0), {half, 0, 0}, {0, 0, half},
                                        std::clamp(cs->strength, 0.f, 1.f)});
            }
        }
        // Smoke with a particle effect of its own is drawn as that effect.
        if (smoke && !hasParticles) out_.smoke.push_back(*smoke);
        // Pushed after the loop so that renderer and filter pair up whichever comes first; the
        // filter may still be null.
        if (renderer) out_.meshes.push_back({renderer, filter, model});
        for (engine::SceneObject* child : o.children()) visit(*child, insideCanvas);
    }

#ifdef CARCITY_WINDOW_TYRE_SMOKE
    // Each car's shadow spans its wheels' contact points, turned with the car.
    void addWheel(const engine::WheelCollider& w) {
        const engine::Rigidbody* body = w.attachedRigidbody();
        if (!body) return;
        engine::Vec3 point;
        engine::Quat turn;
        w.getWorldPose(point, turn);
        engine::WheelHit hit;
        const bool grounded = w.getGroundHit(hit);
        // A wheel in the air has no contact, so its lowest point stands in: a centre at height 0.5
        // with radius 0.35 gives 0.15.
        point = grounded ? hit.point : point - engine::Vec3(0, w.radius, 0);
        auto it = std::find_if(cars_.begin(), cars_.end(), [&](const Car& c) { return c.body == body; });
        if (it == cars_.end()) it = cars_.insert(cars_.end(), Car{body, {}, 0, 0, 0});
        // The index stops at 3 to stay inside the four-point array; a fifth wheel overwrites the
        // fourth point.
        it->points[std::min(it->count, 3)] = point;
        it->count = std::min(it->count + 1, 4);
        it->grounded += grounded;
        it->radius = std::max(it->radius, w.radius);
    }

public:
    // Must run after the whole walk, since a body's wheels may sit on different objects.
    void finishCars() {
        for (const Car& c : cars_) {
            // A single point has no spread to span a rectangle with.
            if (c.count < 2) continue;
            engine::Vec3 centre(0);
            for (int i = 0; i < c.count; ++i) centre += c.points[i];
            centre /= float(c.count);
            const engine::Mat4& m = c.body->object().localToWorld();
            // Flattens an axis to the ground and restores unit length, so a pitched car keeps its
            // shadow's size. An axis pointing straight up has no horizontal part left and takes
            // the fallback.
            auto flat = [](engine::Vec3 v, engine::Vec3 fallback) {
                v.y = 0;
                const float l = glm::length(v);
                return l > 1e-4f ? v / l : fallback;
            };
            const engine::Vec3 right = flat(engine::Vec3(m[0]), {1, 0, 0}), forward = flat(engine::Vec3(m[2]), {0, 0, 1});
            float halfRight = 0, halfForward = 0;
            for (int i = 0; i < c.count; ++i) {
                // The wheel farthest from the centre along each axis sets that half extent.
                halfRight = std::max(halfRight, std::abs(glm::dot(c.points[i] - centre, right)));
                halfForward = std::max(halfForward, std::abs(glm::dot(c.points[i] - centre, forward)));
            }
            // A little past the tyres at the sides and past the wheels to the bumpers; fainter
            // with wheels in the air.
            halfRight += c.radius * 0.9f;
            // For example, wheels 1.3 ahead of the centre with radius 0.35 reach 1.3 + 0.84 =
            // 2.14.
            halfForward += c.radius * 2.4f;
            // Strength is 0.65 with all four wheels down, 0.45 with two and 0.25 with none.
            out_.shadows.push_back({centre + engine::Vec3(0, 0.03f, 0), right * halfRight, forward * halfForward,
                                    0.25f + 0.4f * float(c.grounded) / float(c.count)});
        }
    }

private:
    struct Car {
        const engine::Rigidbody* body = nullptr;
        engine::Vec3 points[4];
        int count = 0, grounded = 0;
        float radius = 0;
    };
    std::vector<Car> cars_;
#else
public:
    void finishCars() {}
#endif

private:
    FrameScene& out_;
};

} // namespace

void gatherFrame(engine::World& world, FrameScene& out) {
    out.clear();
    Gatherer g(out);
    // Only roots start a walk; children are reached through their parents, so nothing is gathered
    // twice.
    for (const auto& o : world.objects())
        if (!o->parent()) g.visit(*o, false);
    g.finishCars();
    // A stable sort keeps cameras of equal depth in scene order, so their order does not flicker
    // between frames.
    std::stable_sort(out.cameras.begin(), out.cameras.end(), [](auto* a, auto* b) { return a->depth < b->depth; });
    std::stable_sort(out.screenCanvases.begin(), out.screenCanvases.end(),
                     [](const CanvasItem& a, const CanvasItem& b) { return a.canvas->sortOrder < b.canvas->sortOrder; });
}

} // namespace window
