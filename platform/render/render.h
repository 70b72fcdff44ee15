#pragma once
// What a scene shows and plays: meshes and their materials, lights, particle effects, animation
// states, sound sources and cameras, and the generators of the content they draw.
#include "platform/render/animator.h"
#include "platform/render/audio_source.h"
#include "platform/render/camera.h"
#include "platform/render/content_generators.h"
#include "platform/render/light.h"
#include "platform/render/material_property_block.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/particle_effect.h"
#include "platform/render/skinned_mesh_renderer.h"
#include "platform/render/sprite_set.h"
#include "platform/render/texture_tiling.h"
#include "platform/render/state_pose.h"

namespace engine {

// MeshFilter, Renderer, MeshRenderer, SkinnedMeshRenderer, Light, ContactShadow, TextureTiling, ParticleEffect, Animator, StatePose,
// AudioSource, Camera.
void registerRenderTypes(TypeRegistry& registry);

} // namespace engine
