#include "game/dressing/props.h"

#include "platform/physics/mesh_collider.h"

#include <cmath>

namespace game {

void Windturbine::onUpdate() {
    // The increment wraps, not the angle: angle keeps growing.
    angle += std::fmod(float(world().time().deltaTime()) * speed, 360.0f);
    // Euler (90, 0, angle): the tilt about x after the spin about z, one sine and cosine a frame.
    static const engine::Quat tilt = engine::quatFromEulerDegrees({90, 0, 0});
    object().setLocalRotation(tilt * glm::angleAxis(glm::radians(std::fmod(angle, 360.0f)), engine::kForward));
}

void ThinMobsterAutoRotate::onFixedStep() {
    if (rotation != turnOf_) {
        turnOf_ = rotation;
        turn_ = engine::quatFromEulerDegrees(rotation);
    }
    // About its own axes, as rotate() does.
    object().setLocalRotation(object().localRotation() * turn_);
}

void colorChange::changeColor() {
    if (!renderer_) renderer_ = getComponent<engine::Renderer>();
    engine::Renderer* renderer = renderer_.get();
    if (!renderer) return;
    const std::shared_ptr<engine::Material> own = renderer->material();
    if (!own) return;
    const float t = float(1 - std::abs(std::fmod(world().time().time(), 2.0) - 1));
    auto lerp = [t](float a, float b) { return a + (b - a) * t; };
    const engine::Color c{lerp(color01.r, color02.r), lerp(color01.g, color02.g), lerp(color01.b, color02.b),
                          lerp(color01.a, color02.a)};
    own->color = c;
    own->colors["_EmissionColor"] = c;
}

void skinnedCollider::onStart() {
    skinnedMeshRenderer = getComponent<engine::SkinnedMeshRenderer>();
    if (!skinnedMeshRenderer) return;
    bakedMesh = std::make_shared<engine::Mesh>(object().name() + " (baked)");
    skinnedMeshRenderer->BakeMesh(*bakedMesh);
    object().addComponent<engine::MeshCollider>().setMesh(bakedMesh);
    if (invisibleCollider) world().destroy(*skinnedMeshRenderer);
}

} // namespace game
