/*
 * Enters the components of the render layer in a type registry, each under the name given as a
 * string, and lists the registered fields of Light and ContactShadow. The other components declare
 * their bind functions in their own headers.
 */
#include "platform/render/render.h"
#include "platform/engine/reflect.h"

namespace engine {

void registerRenderTypes(TypeRegistry& registry) {
    registerType<MeshFilter>(registry, "MeshFilter");
    registerType<Renderer>(registry, "Renderer");
    // MeshRenderer adds no members of its own; what it holds comes from Renderer, named here as
    // its base.
    registerType<MeshRenderer, Renderer>(registry, "MeshRenderer");
    registerType<SkinnedMeshRenderer, Renderer>(registry, "SkinnedMeshRenderer");
    registerType<Light>(registry, "Light");
    registerType<ContactShadow>(registry, "ContactShadow");
    registerType<TextureTiling>(registry, "TextureTiling");
    registerType<ParticleEffect>(registry, "ParticleEffect");
    registerType<Animator>(registry, "Animator");
    registerType<StatePose>(registry, "StatePose");
    registerType<AudioSource>(registry, "AudioSource");
    registerType<Camera>(registry, "Camera");
}

// The strings are separate from the member pointers, so renaming a member does not rename its
// registered field.
void Light::bind(engine::TypeBuilder<Light>& t) {
    t.field("type", &Light::type).field("color", &Light::color).field("intensity", &Light::intensity)
     .field("range", &Light::range).field("spotAngle", &Light::spotAngle);
}

void ContactShadow::bind(engine::TypeBuilder<ContactShadow>& t) {
    t.field("size", &ContactShadow::size).field("strength", &ContactShadow::strength);
}

} // namespace engine
