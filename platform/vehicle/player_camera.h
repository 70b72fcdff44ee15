#pragma once
// PlayerCamera: the package's follow camera. The first one enabled becomes the settings' active
// player camera; spawning code points its target at the player's new car. It trails the target
// from behind and above, smoothing position and aim so a car's bumps do not shake the view.
#include "platform/engine/engine.h"

namespace vehicle {

class PlayerCamera : public engine::Component {
public:
    engine::Ref<engine::SceneObject> target;
    float distance = 6.5f;
    float height = 2.2f;
    float lookAtHeight = 0.8f;
    float followRate = 6.0f; // 1/s: how quickly the camera closes on where it wants to be

    void SetTarget(engine::Ref<engine::SceneObject> newTarget) { target = std::move(newTarget); }
    // Places the camera at once (after a spawn or teleport), without the smoothing.
    void snapToTarget();

    static void bind(engine::TypeBuilder<PlayerCamera>& t);
    void onEnable() override;
    void onDisable() override;
    void onLateUpdate() override;

private:
    engine::Vec3 wantedPosition() const;
};

} // namespace vehicle
