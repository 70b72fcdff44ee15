#include "game/dressing/neon_golge.h"

#include "game/dressing/network_seam.h"
#include "platform/vehicle/car_controller.h"

namespace game {

void NeonGolge::onStart() {
    if (!isLocalPlayers(world(), object())) return;
    if (auto* controller = object().getComponentInParent<vehicle::CarController>()) root = &controller->object();
}

void NeonGolge::onUpdate() {
    if (!root || !isLocalPlayers(world(), object())) return;
    // Yaw of the car's forward direction on the ground plane.
    const engine::Vec3 forward = root->forward();
    const float yaw = glm::degrees(std::atan2(forward.x, forward.z));
    object().setEulerAngles({90, yaw, 0});
}

} // namespace game
