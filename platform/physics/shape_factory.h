#pragma once
// Private: Bullet shapes for colliders, at a given world scale.
#include "platform/physics/collider.h"

#include <memory>
#include <string>

class btCollisionShape;
class btStridingMeshInterface;

namespace engine::physics_detail {

struct BuiltShape {
    // Declared first so that it outlives the shape that refers to it.
    std::unique_ptr<btStridingMeshInterface> mesh;  // triangles a mesh shape refers to
    std::unique_ptr<btCollisionShape> shape;        // null when the settings are unusable
    Vec3 offset{0};   // the collider's centre, scaled, in its object's axes
    float volume = 0; // m^3, weights the automatic centre of mass
    std::string problem; // why the settings were unusable or were adjusted
};

// `movable`: the collider belongs to a Rigidbody, so a mesh must be convex.
BuiltShape buildShape(const Collider& collider, const Vec3& scale, bool movable);

} // namespace engine::physics_detail
