#pragma once
// Private: ray casts through the broadphase. Boxes, alone or as compound children, are met by an
// exact slab test (Bullet's convex casts are iterative, slow and centimetres off against a big
// ground box); every other shape goes through Bullet's own ray test.
#include <btBulletCollisionCommon.h>

namespace engine::physics_detail {

void castRay(const btCollisionWorld& world, const btVector3& from, const btVector3& to,
             btCollisionWorld::RayResultCallback& callback);

} // namespace engine::physics_detail
