#pragma once
// Private: the wheels of one body. Runs at the start of each Bullet step, before velocities are
// integrated, so that a car at rest reads zero velocity: casts each wheel's suspension ray, pushes
// the body up with the spring, applies each tyre's grip from its friction curves, then stops a
// wheel at a static box's face it cannot climb at its speed (a kerb met fast and square on).
// Bullet's own raycast vehicle was not used: it measures no slip and has one fixed friction rule,
// while cars here need slip readings (drift scoring, tyre smoke) and per-wheel friction curves
// that a handbrake can soften.
#include "platform/physics/wheel_collider.h"

#include <LinearMath/btVector3.h>

class btCollisionObject;
class btCollisionWorld;

#include <vector>

namespace engine {

class BulletPhysics;
namespace physics_detail { struct BodyRecord; }

class WheelSolver {
public:
    WheelSolver(BulletPhysics& physics, physics_detail::BodyRecord& body) : physics_(physics), body_(body) {}
    void setWheels(std::vector<WheelCollider*> wheels);
    const std::vector<WheelCollider*>& wheels() const { return order_; }
    // Wheel mounts as the objects place them now, in the body's frame; before every step.
    void refreshMounts();
    void update(btCollisionWorld& world, float dt);

private:
    struct Wheel {
        WheelCollider* w = nullptr;
        btVector3 mount{0, 0, 0};   // full-compression wheel centre, body frame
        btVector3 forward{0, 0, 1}; // rolling direction before steering, body frame
        float forwardSlip = 0, sidewaysSlip = 0;
        btVector3 centre{0, 0, 0};  // this step's wheel centre, world
        btVector3 path{0, 0, 0};    // where the centre goes this step, level with the car
        const btCollisionObject* standsOn = nullptr;
    };
    struct Contact; // per-step work of one grounded wheel
    void pushUp(std::vector<Contact>& contacts, float dt);
    void solveGrip(std::vector<Contact>& contacts, float dt);
    void stopAtSteps(btCollisionWorld& world, float dt);

    BulletPhysics& physics_;
    physics_detail::BodyRecord& body_;
    std::vector<WheelCollider*> order_;
    std::vector<Wheel> wheels_;
    // Scratch of stopAtSteps.
    struct Stop {
        btVector3 at, impulse; // relative to the centre of mass, world axes
    };
    std::vector<const btCollisionObject*> nearbyBoxes_;
    std::vector<Stop> stops_;
};

} // namespace engine
