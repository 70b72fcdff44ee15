#pragma once
// acar: the garage camera's orbit around the car on the stand. Drag (mouse button 0 with the
// "Mouse X"/"Mouse Y" axes, or one finger) turns it, the scroll wheel zooms, "r" switches slow
// automatic turning and left shift turns fast while held.
#include "platform/engine/engine.h"

namespace game {

class acar : public engine::Component {
public:
    engine::Ref<engine::SceneObject> target;
    bool autoRotateOn = false;
    bool autoRotateReverse = false;
    float autoRotateSpeed = 1;
    float originalAutoRotateSpeed = 1;
    float autoRotateSpeedFast = 5;
    float autoRotateValue = 1;
    float distance = 1.5f;
    float distanceMin = 1;
    float distanceMax = 3;
    float speed = 1;
    float xSpeed = 1;
    float ySpeed = 1;
    float yMinLimit = -20;
    float yMaxLimit = 80;
    float smoothTime = 2;
    float autoTimer = 5;
    float rotationYAxis = 0;
    float rotationXAxis = 0;
    float velocityX = 0;
    float velocityY = 0;
    bool faster = false;
    bool rkeyActive = false;
    bool collision = false;

    void onStart() override;
    void onUpdate() override;
    void onLateUpdate() override;

    // Wraps once into [-360, 360], then clamps to [min, max].
    static float ClampAngle(float angle, float min, float max);
    void PositionTest() {}

    static void bind(engine::TypeBuilder<acar>& t);

private:
    void pullInFrontOfObstacles();
};

} // namespace game
