#pragma once
// Private: the Bullet-backed physics system of one World. Every collider, Rigidbody and wheel
// that is active registers here; the structure (which collider moves with which body) is
// rebuilt lazily at the start of a step after anything changed.
#include "platform/physics/physics.h"
#include "platform/physics/shape_factory.h"

#include <btBulletDynamicsCommon.h>

#include <deque>
#include <map>
#include <memory>
#include <set>
#include <unordered_map>
#include <vector>

namespace engine {

class WheelSolver;

namespace physics_detail {

// Broadphase groups. Pairs that can never report anything (static against static, kinematic
// against static) are kept out by the masks.
enum Group : int {
    kStaticSolid = 1 << 6,
    kDynamicSolid = 1 << 7,
    kKinematicSolid = 1 << 8,
    kStaticTrigger = 1 << 9,
    kBodyTrigger = 1 << 10,
};
int groupMask(int group);

// btCollisionObject::getUserIndex() tells what its user pointer is.
enum ObjectKind : int { kColliderObject = 1, kBodyObject = 2 };

struct BodyRecord;

struct ColliderRecord {
    uint64_t id = 0;
    Collider* collider = nullptr;
    std::shared_ptr<Component> keepAlive;
    BodyRecord* owner = nullptr; // the body it moves with; null = static
    bool trigger = false;
    BuiltShape built;
    Collider::ShapeSignature signature;
    Vec3 builtScale{0};
    bool needsBuild = true;
    std::unique_ptr<btCollisionObject> object; // statics and triggers stand alone
    int childIndex = -1;                       // solids: index in the owner's compound
    uint64_t poseStamp = 0;                    // of the pose in its owner's frame
    uint64_t seenWorldPose = 0;                // the object's world pose version when last checked
    bool standalone() const { return !owner || trigger; }
};

struct BodyRecord {
    uint64_t id = 0;
    Rigidbody* rb = nullptr;
    std::shared_ptr<Component> keepAlive;
    std::unique_ptr<btRigidBody> body;
    std::unique_ptr<btCompoundShape> compound;
    std::unique_ptr<btCollisionShape> placeholder; // a body with no solid collider
    std::vector<ColliderRecord*> solids;           // in compound child order
    std::vector<ColliderRecord*> triggers;
    std::unique_ptr<WheelSolver> wheels;
    std::vector<WheelCollider*> wantedWheels; // found by the structure pass
    Vec3 builtScale{1};
    Vec3 com{0};           // centre of mass in the object's axes, metres
    bool kinematic = false;
    bool structureDirty = true;
    bool inWorld = false;
    uint64_t poseStamp = 0; // the object's world pose version as last placed
    // Settings as last applied to Bullet.
    float mass = -1, drag = -1, angularDrag = -1;
    bool useGravity = true;
    uint32_t constraints = ~0u;
    // Kinematic travel requested by movePosition/moveRotation.
    bool moveTargetSet = false;
    btTransform moveTarget = btTransform::getIdentity();
    // Velocities at the start of the step, for the impact speed of a collision.
    btVector3 linearBefore{0, 0, 0}, angularBefore{0, 0, 0};

    SceneObject& object() const { return rb->object(); }
    btTransform objectToBody() const { return btTransform(btQuaternion::getIdentity(), btVector3(com.x, com.y, com.z)); }
};

struct TriggerEvent {
    int phase = 0; // 0 enter, 1 stay, 2 exit
    Collider* a = nullptr;
    Collider* b = nullptr;
    SceneObject* bodyA = nullptr; // the Rigidbody's object of each side, if any
    SceneObject* bodyB = nullptr;
    std::shared_ptr<Component> keepA, keepB;
    bool toA = true, toB = true;
};

// A solid pair's deepest contact point of one step.
struct ContactSample {
    float depth = 1e9f;
    btVector3 point;
    btVector3 normalTowardsA; // A: the collider with the lower id
};

struct PairKey {
    uint64_t a = 0, b = 0; // a < b
    static PairKey of(uint64_t x, uint64_t y) { return x < y ? PairKey{x, y} : PairKey{y, x}; }
    auto operator<=>(const PairKey&) const = default;
};

} // namespace physics_detail

class BulletPhysics final : public PhysicsSystem, public Physics {
public:
    explicit BulletPhysics(World& world);
    ~BulletPhysics() override;
    static BulletPhysics* of(World& world);
    World& world() const { return *world_; }
    btDiscreteDynamicsWorld& dynamics() { return *dynamics_; }

    // ---- PhysicsSystem
    void step(double dt) override;
    void objectRemoved(SceneObject& object) override;

    // ---- Physics
    Vec3 gravity() const override;
    void setGravity(const Vec3& g) override;
    std::optional<RaycastHit> raycast(const Vec3& origin, const Vec3& direction, float maxDistance, LayerMask mask) override;
    std::vector<RaycastHit> raycastAll(const Vec3& origin, const Vec3& direction, float maxDistance, LayerMask mask) override;
    std::optional<RaycastHit> linecast(const Vec3& from, const Vec3& to, LayerMask mask) override;
    void syncTransforms() override;

    // ---- from components
    void colliderEnabled(Collider& c);
    void colliderDisabled(Collider& c);
    void rigidbodyEnabled(Rigidbody& rb);
    void rigidbodyDisabled(Rigidbody& rb);
    void wheelEnabled(WheelCollider& w);
    void wheelDisabled(WheelCollider& w);
    // The body of `rb`, built now if it is due; null while it is not active.
    physics_detail::BodyRecord* bodyFor(Rigidbody& rb);
    // The body is rebuilt at the next step (centre of mass changed).
    void markBodyDirty(Rigidbody& rb);
    // Places a dynamic body at once (movePosition) and the object with it.
    void placeBody(physics_detail::BodyRecord& b, const Vec3* position, const Quat* rotation);
    const physics_detail::ColliderRecord* recordOf(const Collider& c) const;
    // The collider behind a Bullet object, with the compound child index when it is a body.
    physics_detail::ColliderRecord* resolve(const btCollisionObject* object, int childIndex) const;
    // Adds every active physics component already in the world.
    void adoptExisting();

private:
    using ColliderRecord = physics_detail::ColliderRecord;
    using BodyRecord = physics_detail::BodyRecord;
    using PairKey = physics_detail::PairKey;

    // Wheels act before Bullet integrates velocities.
    static void beforeTick(btDynamicsWorld* dynamics, btScalar dt);

    // structure (bullet_structure.cpp)
    void prepare(); // applies everything scripts changed since the last step
    void flushStructure();
    BodyRecord* ownerFor(const SceneObject& o) const;
    void detach(ColliderRecord& r);
    void buildCollider(ColliderRecord& r);
    // Takes a static or trigger collider's object out of the world, wherever it stands.
    void removeStandalone(btCollisionObject& o);
    void rebuildBody(BodyRecord& b);
    void removeBodyFromWorld(BodyRecord& b);
    // Wakes the sleeping bodies touching a static collider about to leave the world.
    void wakeBodiesOn(const btCollisionObject& gone);
    void forgetCollider(uint64_t id, const SceneObject* dead);
    void forgetBody(Rigidbody& rb);

    // poses and settings (bullet_sync.cpp)
    void syncBodies();
    void applySettings(BodyRecord& b, float dt);
    void writeBack();

    // events (contact_events.cpp)
    // `restedThroughStep`: every manifold's objects rested in the step's collision passes;
    // `rested`: the manifolds that did, in the dispatcher's order.
    void updateContacts(bool restedThroughStep, const std::vector<const btPersistentManifold*>& rested);
    void gatherContacts(const std::vector<const btPersistentManifold*>& rested);
    // One manifold's trigger overlaps and solid contacts, appended.
    void collectContacts(const btPersistentManifold& m, std::vector<PairKey>& overlapping,
                         std::vector<std::pair<PairKey, physics_detail::ContactSample>>& touching) const;
    // The same pairs and samples may mean other pairs once a collider or body changes.
    void forgetContacts() { contactsKnown_ = restingKnown_ = false; }
    bool sameManifoldsAsGathered() const;
    // Leave events for every trigger pair of a collider going away; `dead`: its object is being
    // removed, so only the other side hears.
    void endPairsOf(uint64_t colliderId, const SceneObject* dead, Collider& gone, SceneObject* goneBody);
    // Runs one event to both sides, then any exits that its scripts caused, in order.
    void runTriggerEvent(physics_detail::TriggerEvent e);
    physics_detail::TriggerEvent makeEvent(int phase, ColliderRecord& a, ColliderRecord& b) const;
    // Whether a script an event for `self` would reach handles onTriggerStay.
    static bool hearsStays(Collider& self, SceneObject* bodyObject);
    void deliverTrigger(int phase, Collider& self, SceneObject* bodyObject, Collider& other);
    void deliverCollision(Collider& self, SceneObject* bodyObject, const Collision& c);

    World* world_;
    std::unique_ptr<btDefaultCollisionConfiguration> config_;
    std::unique_ptr<btCollisionDispatcher> dispatcher_;
    std::unique_ptr<btDbvtBroadphase> broadphase_;
    std::unique_ptr<btSequentialImpulseConstraintSolver> solver_;
    std::unique_ptr<btDiscreteDynamicsWorld> dynamics_;
    std::unique_ptr<btOverlapFilterCallback> filter_;

    uint64_t nextId_ = 1;
    // Ordered by registration so that every walk, and so the simulation, is repeatable.
    std::map<uint64_t, std::unique_ptr<ColliderRecord>> colliders_;
    std::unordered_map<const Collider*, uint64_t> colliderIds_;
    std::map<uint64_t, std::unique_ptr<BodyRecord>> bodies_;
    std::unordered_map<const Rigidbody*, uint64_t> bodyIds_;
    // The same records in the same order, flat: the per-step passes walk these.
    std::vector<ColliderRecord*> colliderOrder_;
    std::vector<BodyRecord*> bodyOrder_;
    std::map<uint64_t, WheelCollider*> wheels_;
    std::unordered_map<const WheelCollider*, std::shared_ptr<Component>> wheelKeepAlive_;
    bool structureDirty_ = false;

    std::map<PairKey, bool> triggerPairs_; // overlapping now; true once the enter was delivered
    std::deque<physics_detail::TriggerEvent> nested_; // exits caused by scripts during an event
    bool dispatching_ = false;
    std::vector<PairKey> touchingPairs_; // solid pairs in contact at the last step, sorted
    std::vector<PairKey> overlapping_;   // scratch for one step's contacts
    std::vector<std::pair<PairKey, physics_detail::ContactSample>> touching_;
    std::vector<std::pair<int, PairKey>> triggerEvents_; // scratch: one step's trigger events in order
    // The manifolds that overlapping_ and touching_ were gathered from; contactsKnown_ goes
    // false when a collider or body changes, since the same manifolds may then mean other pairs.
    std::vector<const btPersistentManifold*> gatheredManifolds_;
    bool contactsKnown_ = false;
    // The resting part of the last gather: its manifolds and, sorted, what they held. Kept while
    // those manifolds keep resting, so that one awake pair does not read every sleeping one.
    std::vector<const btPersistentManifold*> restingManifolds_, restingNow_;
    std::vector<PairKey> restingOverlapping_, mergedOverlapping_;
    std::vector<std::pair<PairKey, physics_detail::ContactSample>> restingTouching_, mergedTouching_;
    bool restingKnown_ = false;
    // The world's structure version at the last step whose trigger pairs sent nothing.
    static constexpr uint64_t kNeverQuiet = ~uint64_t(0);
    uint64_t quietAtStructure_ = kNeverQuiet;
    float lastDt_ = 0.02f;
};

} // namespace engine
