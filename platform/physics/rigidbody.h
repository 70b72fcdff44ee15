#pragma once
// Rigidbody: makes an object and the colliders beneath it one simulated body. Dynamic bodies
// are moved by forces and contacts and write their pose back to the object after each step;
// kinematic ones follow their object (movePosition/moveRotation push what they meet).
// Setting a dynamic body's object position or rotation from a script teleports it.
// In a world without physics (installPhysics not called) the state reads back what was last
// set and forces do nothing.
#include "platform/engine/engine.h"

#include <cstdint>

namespace engine {

namespace physics_detail { struct BodyRecord; }

enum class ForceMode {
    Force,          // N, spread over the step, scaled by mass
    Acceleration,   // m/s^2, spread over the step, mass ignored
    Impulse,        // N*s, at once
    VelocityChange, // m/s, at once, mass ignored
};

// Freeze flags, combinable.
enum RigidbodyConstraints : uint32_t {
    FreezeNone = 0,
    FreezePositionX = 1u << 1,
    FreezePositionY = 1u << 2,
    FreezePositionZ = 1u << 3,
    FreezeRotationX = 1u << 4,
    FreezeRotationY = 1u << 5,
    FreezeRotationZ = 1u << 6,
    FreezePosition = FreezePositionX | FreezePositionY | FreezePositionZ,
    FreezeRotation = FreezeRotationX | FreezeRotationY | FreezeRotationZ,
    FreezeAll = FreezePosition | FreezeRotation,
};

class Rigidbody : public Component {
public:
    // ---- settings (scene fields), applied at the next step when changed
    float mass = 1.0f;
    float drag = 0.0f;         // linear: v *= 1 / (1 + drag * dt) each step
    float angularDrag = 0.05f;
    bool useGravity = true;
    bool isKinematic = false;
    uint32_t constraints = FreezeNone;
    bool freezeRotation = false; // same as FreezeRotation in constraints

    // ---- state (read from and written to the simulated body)
    Vec3 velocity() const;
    void setVelocity(const Vec3& v);
    Vec3 angularVelocity() const; // rad/s, world axes
    void setAngularVelocity(const Vec3& w);
    Vec3 position() const; // the body's pose: the object's, as of the last step
    Quat rotation() const;
    // Local position of the centre of mass; by default the volume-weighted centre of the colliders.
    Vec3 centerOfMass() const;
    void setCenterOfMass(const Vec3& local);
    void resetCenterOfMass();
    Vec3 worldCenterOfMass() const;
    Vec3 getPointVelocity(const Vec3& worldPoint) const;

    // ---- forces. Force and Acceleration act over the next step; Impulse and VelocityChange now.
    void addForce(const Vec3& force, ForceMode mode = ForceMode::Force);
    void addRelativeForce(const Vec3& localForce, ForceMode mode = ForceMode::Force);
    void addTorque(const Vec3& torque, ForceMode mode = ForceMode::Force);
    void addRelativeTorque(const Vec3& localTorque, ForceMode mode = ForceMode::Force);
    void addForceAtPosition(const Vec3& force, const Vec3& worldPoint, ForceMode mode = ForceMode::Force);

    // Kinematic: travel to this pose during the next step, pushing what is in the way.
    // Dynamic: place the body there at once, keeping its velocity.
    void movePosition(const Vec3& position);
    void moveRotation(const Quat& rotation);

    bool isSleeping() const;
    void sleep();
    void wakeUp();

    // Solid contact with `other` never happens (null: with everything again), as with a
    // projectile leaving the body that fired it. Takes effect for pairs that have not met yet.
    void ignoreCollisionsWith(Rigidbody* other);
    bool ignoresCollisionsWith(const Rigidbody& other) const;

    void onEnable() override;
    void onDisable() override;
    static void bind(TypeBuilder<Rigidbody>& t);

private:
    friend class BulletPhysics;
    physics_detail::BodyRecord* body() const; // builds the body if it is due
    physics_detail::BodyRecord* body_ = nullptr;
    // Kept while the object has no simulated body (not yet built, or switched off).
    Vec3 velocity_{0}, angularVelocity_{0};
    std::weak_ptr<Component> ignored_;
    const Rigidbody* ignoredRaw_ = nullptr;
    bool customCenterOfMass_ = false;
    Vec3 centerOfMass_{0};
};

// The enabled body that moves `from`: on the object itself or its nearest parent.
Rigidbody* findAttachedRigidbody(const SceneObject& from);

// findAttachedRigidbody's answer for one object, kept until the world's components or parents
// change: wheels ask for it every frame.
class AttachedBodyLookup {
public:
    Rigidbody* find(const SceneObject& from) const;

private:
    mutable Rigidbody* body_ = nullptr;
    mutable uint64_t structureVersion_ = ~0ull;
};

} // namespace engine
