#include "platform/render/render.h"

namespace engine {

void registerRenderTypes(TypeRegistry& registry) {
    registerType<MeshFilter>(registry, "MeshFilter");
    registerType<Renderer>(registry, "Renderer");
    registerType<MeshRenderer, Renderer>(registry, "MeshRenderer");
    registerType<SkinnedMeshRenderer, Renderer>(registry, "SkinnedMeshRenderer");
    registerType<Light>(registry, "Light");
    registerType<ParticleEffect>(registry, "ParticleEffect");
    registerType<Animator>(registry, "Animator");
    registerType<StatePose>(registry, "StatePose");
    registerType<AudioSource>(registry, "AudioSource");
    registerType<Camera>(registry, "Camera");
}

} // namespace engine
