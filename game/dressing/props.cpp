#include "game/dressing/props.h"

#include "platform/physics/mesh_collider.h"

#include <cmath>

namespace game {

void Windturbine::onUpdate() {
    // The increment wraps, not the angle: angle keeps growing.
    angle += std::fmod(float(world().time().deltaTime()) * speed, 360.0f);
    object().setLocalEulerAngles({90, 0, angle});
}

void colorChange::changeColor() {
    auto* renderer = getComponent<engine::Renderer>();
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
