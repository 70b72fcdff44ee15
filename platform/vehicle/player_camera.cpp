/*
 * Keeps a camera trailing its target object by working out a wanted spot behind and above it and
 * easing towards that spot after each frame's updates. Enabling claims the shared settings slot if
 * no active camera holds it, and disabling gives up only its own claim. Without a target the
 * camera stays where it is.
 */
#include "platform/vehicle/player_camera.h"

#include "platform/vehicle/vehicle_settings.h"
#include "platform/engine/reflect.h"

#include <algorithm>
#include <cmath>

namespace vehicle {

void PlayerCamera::bind(engine::TypeBuilder<PlayerCamera>& t) {
    t.field("target", &PlayerCamera::target)
        .field("distance", &PlayerCamera::distance)
        .field("height", &PlayerCamera::height)
        .field("lookAtHeight", &PlayerCamera::lookAtHeight)
        .field("followRate", &PlayerCamera::followRate)
        .method("SetTarget", &PlayerCamera::SetTarget)
        .method("snapToTarget", &PlayerCamera::snapToTarget);
}

void PlayerCamera::onEnable() {
    auto& s = settingsOf(world());
    if (!s.activePlayerCamera()) s.playerCamera = this;
}

void PlayerCamera::onDisable() {
    auto& s = settingsOf(world());
    if (s.playerCamera.get() == this) s.playerCamera = nullptr;
}

// Needs a target; both callers check for one first.
engine::Vec3 PlayerCamera::wantedPosition() const {
    // Behind the car along its heading only, so a roll or a wheelie does not swing the camera.
    engine::Vec3 back = -target->forward();
    back.y = 0;
    // A car pointing straight up or down leaves almost nothing to normalize, so a fixed direction
    // stands in.
    back = glm::length(back) > 1e-3f ? glm::normalize(back) : engine::Vec3(0, 0, -1);
    return target->position() + back * distance + engine::Vec3(0, height, 0);
}

void PlayerCamera::snapToTarget() {
    if (!target) return;
    object().setPosition(wantedPosition());
    object().lookAt(target->position() + engine::Vec3(0, lookAtHeight, 0));
}

void PlayerCamera::onLateUpdate() {
    if (!target) return;
    const float dt = float(world().time().deltaTime());
    // Exponential easing makes the motion independent of frame rate: at rate 6, a 1/60 s frame
    // closes about 9.5% of the gap, and two such frames close as much as one of 1/30 s.
    const float k = 1.0f - std::exp(-followRate * dt);
    const engine::Vec3 p = object().position();
    object().setPosition(p + (wantedPosition() - p) * k);
    object().lookAt(target->position() + engine::Vec3(0, lookAtHeight, 0));
}

} // namespace vehicle
