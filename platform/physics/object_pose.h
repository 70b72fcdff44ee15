#pragma once
// Private: poses of scene objects as the physics world needs them, and a cheap stamp that
// changes whenever any pose on an object's parent chain is set.
#include "platform/engine/scene_object.h"

#include <cstdint>

namespace engine::physics_detail {

struct Pose {
    Vec3 position{0};
    Quat rotation{1, 0, 0, 0};
    Vec3 scale{1};
    Vec3 transformPoint(const Vec3& local) const { return position + rotation * (scale * local); }
};

// `object`'s pose in the frame of `ancestor` (in the world when null), including the ancestor's
// own scale so that the result is in metres along the ancestor's axes.
Pose poseRelativeTo(const SceneObject& object, const SceneObject* ancestor);

// Changes whenever the local pose of `object` or of any parent up to (not including) `stop` is
// set, or the chain itself changes.
uint64_t poseStamp(const SceneObject& object, const SceneObject* stop = nullptr);

} // namespace engine::physics_detail
