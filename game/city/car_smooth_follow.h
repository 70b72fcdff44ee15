#pragma once
// CarSmoothFollow: the chase camera. After every frame it puts its camera behind and above the
// target car: the heading follows the car's after a short lag, the height eases towards the
// car's, and the distance grows with the car's speed.
#include "platform/engine/engine.h"
#include "platform/physics/rigidbody.h"

namespace game {

class CarSmoothFollow : public engine::Component {
public:
    engine::Ref<engine::SceneObject> target;
    float distance = 20;
    float height = 5;
    float heightDamping = 2;
    float lookAtHeight = 0;
    engine::Ref<engine::Rigidbody> parentRigidbody;
    float rotationSnapTime = 0.3f;
    float distanceSnapTime = 0;
    float distanceMultiplier = 0;
    engine::Vec3 lookAtVector{0};
    float usedDistance = 0;
    float wantedRotationAngle = 0;
    float wantedHeight = 0;
    float currentRotationAngle = 0;
    float currentHeight = 0;
    engine::Vec3 wantedPosition{0};
    float yVelocity = 0;
    float zVelocity = 0;

    void onStart() override;
    void onLateUpdate() override;

    static void bind(engine::TypeBuilder<CarSmoothFollow>& t);

private:
    void followPlayerCarWhenUnset();
};

} // namespace game
