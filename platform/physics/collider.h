#pragma once
// Colliders: the shapes of scene objects. A collider with no Rigidbody on its object or a parent
// is static; colliders under a Rigidbody move with it as one compound body. A trigger collider
// never pushes anything; it reports bodies entering, staying in and leaving it.
#include "platform/engine/engine.h"
#include "platform/physics/rigidbody.h"

#include <cstdint>
#include <cstring>

namespace engine {

class Rigidbody;

// An axis-aligned box in world space.
struct Bounds {
    Vec3 center{0};
    Vec3 extents{0}; // half the size
    Vec3 min() const { return center - extents; }
    Vec3 max() const { return center + extents; }
    Vec3 size() const { return extents * 2.0f; }
    bool contains(const Vec3& p) const;
    bool intersects(const Bounds& other) const;
};

class Collider : public Component {
public:
    bool isTrigger = false;

    // The nearest Rigidbody on this object or a parent; null for a static collider.
    Rigidbody* attachedRigidbody() const;
    // World-space bounds of the shape as the physics world last placed it (the shape's own
    // extent, before that).
    Bounds bounds() const;

    void onEnable() override;
    void onDisable() override;
    static void bind(TypeBuilder<Collider>& t);

    // Internal to the physics module: a summary of the shape's settings, compared each step
    // so that a script changing a size or radius rebuilds the shape.
    struct ShapeSignature {
        float values[8] = {};
        const void* data = nullptr;
        uint64_t revision = 0;
        // Bitwise, so that a setting left at NaN does not read as changed on every step.
        bool operator==(const ShapeSignature& o) const { return std::memcmp(this, &o, sizeof o) == 0; }
    };
    virtual ShapeSignature signature() const = 0;
    // Local-space extent of the shape, used for bounds before the physics world builds it.
    virtual Bounds localBounds() const = 0;
    uint64_t physicsId() const { return physicsId_; }

private:
    friend class BulletPhysics;
    uint64_t physicsId_ = 0; // registration order, 0 = not registered
    AttachedBodyLookup bodyLookup_;
};

class BoxCollider : public Collider {
public:
    Vec3 center{0};
    Vec3 size{1};
    ShapeSignature signature() const override;
    Bounds localBounds() const override;
    static void bind(TypeBuilder<BoxCollider>& t);
};

class SphereCollider : public Collider {
public:
    Vec3 center{0};
    float radius = 0.5f;
    ShapeSignature signature() const override;
    Bounds localBounds() const override;
    static void bind(TypeBuilder<SphereCollider>& t);
};

class CapsuleCollider : public Collider {
public:
    enum Axis { X = 0, Y = 1, Z = 2 };
    Vec3 center{0};
    float radius = 0.5f;
    float height = 2.0f; // end to end, caps included
    int direction = Y;
    ShapeSignature signature() const override;
    Bounds localBounds() const override;
    static void bind(TypeBuilder<CapsuleCollider>& t);
};

} // namespace engine
