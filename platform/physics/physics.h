#pragma once
// The physics module, as game scripts see it: bodies, colliders, wheels, ray casts and the
// per-world settings. The simulation runs on Bullet, which stays behind this header.
//
// Events. Per pair of colliders where at least one is a trigger: onTriggerEnter on the first step
// they overlap, onTriggerStay on every later step, onTriggerExit when they part, when either
// collider is disabled or its object switched off, and when either object is removed. Solid
// pairs get onCollisionEnter once when they start touching. Each side's event goes to every
// script on that collider's object and, when different, on its Rigidbody's object; the argument
// is the other collider. Scripts on removed or inactive objects get nothing.
//
// Timing. The world steps physics after each fixed step's onFixedStep hooks. Poses that scripts
// set (teleports, moved parents, new colliders) take effect at the start of the next step;
// queries see the world as of the last step unless syncTransforms() is called.
#include "platform/engine/engine.h"
#include "platform/physics/collider.h"
#include "platform/physics/mesh_collider.h"
#include "platform/physics/rigidbody.h"
#include "platform/physics/wheel_collider.h"

#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

namespace engine {

// 32-bit layer masks: bit n stands for layer n.
using LayerMask = uint32_t;
inline constexpr LayerMask kAllLayers = 0xffffffffu;
inline constexpr LayerMask kDefaultRaycastLayers = kAllLayers & ~(1u << kIgnoreRaycastLayer);
inline constexpr LayerMask layerBit(int layer) { return 1u << layer; }

struct RaycastHit {
    Vec3 point{0};
    Vec3 normal{0};
    float distance = 0;
    Collider* collider = nullptr;
    Rigidbody* rigidbody() const { return collider ? collider->attachedRigidbody() : nullptr; }
};

class Physics {
public:
    virtual ~Physics() = default;

    // Whether ray casts report trigger colliders.
    bool queriesHitTriggers = true;

    virtual Vec3 gravity() const = 0;
    virtual void setGravity(const Vec3& g) = 0;

    // Nearest hit along the ray within maxDistance. Throws std::invalid_argument for a zero or
    // non-finite direction, a non-finite origin or a negative distance.
    virtual std::optional<RaycastHit> raycast(const Vec3& origin, const Vec3& direction,
                                              float maxDistance = std::numeric_limits<float>::infinity(),
                                              LayerMask layerMask = kDefaultRaycastLayers) = 0;
    // Every hit along the ray, nearest first.
    virtual std::vector<RaycastHit> raycastAll(const Vec3& origin, const Vec3& direction,
                                               float maxDistance = std::numeric_limits<float>::infinity(),
                                               LayerMask layerMask = kDefaultRaycastLayers) = 0;
    // Nearest hit between two points; nothing when they coincide.
    virtual std::optional<RaycastHit> linecast(const Vec3& from, const Vec3& to,
                                               LayerMask layerMask = kDefaultRaycastLayers) = 0;

    // Applies poses and colliders changed since the last step now, for queries that need them.
    virtual void syncTransforms() = 0;
};

// Registers Rigidbody, the colliders and WheelCollider.
void registerPhysicsTypes(TypeRegistry& registry);
// Gives the world a Bullet-backed physics system. Colliders and bodies already in the world
// join it at the next step.
void installPhysics(World& world);
// The world's physics settings and queries. Throws std::logic_error when installPhysics has
// not been called for this world.
Physics& physicsOf(World& world);

} // namespace engine
