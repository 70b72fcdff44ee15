/*
 * Registers the physics component types and attaches at most one Bullet-backed system to a world,
 * which later lookups return or fail loudly without.
 */
#include "platform/physics/physics.h"

#include "platform/physics/bullet_physics.h"
#include "platform/engine/reflect.h"

#include <stdexcept>

namespace engine {

void registerPhysicsTypes(TypeRegistry& registry) {
    registerType<Rigidbody>(registry, "Rigidbody");
    registerType<Collider>(registry, "Collider");
    registerType<BoxCollider, Collider>(registry, "BoxCollider");
    registerType<SphereCollider, Collider>(registry, "SphereCollider");
    registerType<CapsuleCollider, Collider>(registry, "CapsuleCollider");
    registerType<MeshCollider, Collider>(registry, "MeshCollider");
    registerType<WheelCollider>(registry, "WheelCollider");
}

void installPhysics(World& world) {
    // A repeated call keeps the existing system and its state.
    if (BulletPhysics::of(world)) return;
    auto physics = std::make_unique<BulletPhysics>(world);
    // Taken before the move, which leaves the unique_ptr empty.
    BulletPhysics& installed = *physics;
    world.setPhysics(std::move(physics));
    // Runs only once the world owns the system.
    installed.adoptExisting();
}

Physics& physicsOf(World& world) {
    if (auto* p = BulletPhysics::of(world)) return *p;
    throw std::logic_error("this world has no physics: call engine::installPhysics(world) first");
}

} // namespace engine
