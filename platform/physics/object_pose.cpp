/*
 * Walks up an object's parent chain, either folding the local poses into one pose or hashing ids
 * and pose versions into one stamp.
 */
#include "platform/physics/object_pose.h"

namespace engine::physics_detail {

Pose poseRelativeTo(const SceneObject& object, const SceneObject* ancestor) {
    Pose p;
    const SceneObject* o = &object;
    for (; o && o != ancestor; o = o->parent()) {
        // Scale, then rotate, then shift into the parent's frame: 1 at scale 2, unrotated, with
        // offset 3 becomes 5.
        p.position = o->localPosition() + o->localRotation() * (o->localScale() * p.position);
        p.rotation = o->localRotation() * p.rotation;
        p.scale = o->localScale() * p.scale;
    }
    if (ancestor) {
        p.position *= ancestor->lossyScale();
        p.scale *= ancestor->lossyScale();
    }
    p.rotation = glm::normalize(p.rotation);
    return p;
}

uint64_t poseStamp(const SceneObject& object, const SceneObject* stop) {
    uint64_t h = 0x9e3779b97f4a7c15ull;
    for (const SceneObject* o = &object; o && o != stop; o = o->parent()) {
        // Mixing in the previous hash makes the order of the chain count.
        uint64_t x = h ^ (o->id() * 0xbf58476d1ce4e5b9ull) ^ (o->poseVersion() + 0x94d049bb133111ebull);
        x ^= x >> 31;
        x *= 0xd6e8feb96f1d2a3full;
        h = x ^ (x >> 29);
    }
    return h;
}

} // namespace engine::physics_detail
