#pragma once
// SceneObject: a named, tagged, layered object with a transform, a parent, children and
// components. Owned by its World; scripts hold Ref<SceneObject>.
#include "platform/engine/component.h"
#include "platform/engine/math.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class World;
struct TypeInfo;

// Layer 2 is skipped by ray casts unless a mask asks for it.
inline constexpr int kIgnoreRaycastLayer = 2;

class SceneObject : public std::enable_shared_from_this<SceneObject> {
public:
    SceneObject(World& world, uint64_t id, std::string name);
    ~SceneObject();
    SceneObject(const SceneObject&) = delete;
    SceneObject& operator=(const SceneObject&) = delete;

    World& world() const { return *world_; }
    uint64_t id() const { return id_; }
    std::shared_ptr<SceneObject> sharedSelf() { return shared_from_this(); }
    bool removed() const { return removed_; }

    const std::string& name() const { return name_; }
    void setName(std::string name);
    const std::string& tag() const { return tag_; }
    void setTag(std::string tag);
    bool compareTag(std::string_view t) const { return tag_ == t; }
    int layer() const { return layer_; }
    void setLayer(int layer) { layer_ = layer; }

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void setActive(bool active);

    // --- hierarchy
    SceneObject* parent() const { return parent_; }
    const std::vector<SceneObject*>& children() const { return children_; }
    // keepWorldPose: the object stays where it is in the world (else its local pose is kept).
    void setParent(SceneObject* parent, bool keepWorldPose = true);
    // A direct or nested child by name or "A/B/C" path, active or not.
    SceneObject* findChild(std::string_view path) const;
    SceneObject* root();
    bool isChildOf(const SceneObject& ancestor) const;

    // --- transform (local values relative to the parent)
    const Vec3& localPosition() const { return localPosition_; }
    const Quat& localRotation() const { return localRotation_; }
    const Vec3& localScale() const { return localScale_; }
    void setLocalPosition(const Vec3& p) { localPosition_ = p; posed(); }
    void setLocalRotation(const Quat& q) { localRotation_ = glm::normalize(q); posed(); }
    void setLocalScale(const Vec3& s) { localScale_ = s; posed(); }
    Vec3 localEulerAngles() const { return eulerDegreesFromQuat(localRotation_); }
    void setLocalEulerAngles(const Vec3& d) { setLocalRotation(quatFromEulerDegrees(d)); }

    // World values are cached and worked out again only after this object or a parent moved.
    Vec3 position() const { return Vec3(worldPose().matrix[3]); }
    void setPosition(const Vec3& world);
    Quat rotation() const { return worldPose().rotation; }
    void setRotation(const Quat& world);
    Vec3 eulerAngles() const { return eulerDegreesFromQuat(rotation()); }
    void setEulerAngles(const Vec3& d) { setRotation(quatFromEulerDegrees(d)); }
    Vec3 lossyScale() const { return worldPose().scale; }
    const Mat4& localToWorld() const { return worldPose().matrix; }
    const Mat4& worldToLocal() const;
    Vec3 forward() const { return rotation() * kForward; }
    Vec3 right() const { return rotation() * kRight; }
    Vec3 up() const { return rotation() * kUp; }
    Vec3 transformPoint(const Vec3& local) const;
    Vec3 inverseTransformPoint(const Vec3& world) const;
    Vec3 transformDirection(const Vec3& local) const { return rotation() * local; }
    Vec3 inverseTransformDirection(const Vec3& world) const { return glm::inverse(rotation()) * world; }
    void translate(const Vec3& delta, bool worldSpace = false);
    void rotate(const Vec3& eulerDegrees, bool worldSpace = false);
    void lookAt(const Vec3& target, const Vec3& worldUp = kUp);
    // Bumped whenever this object's own local pose is set; physics uses it to notice teleports.
    uint64_t poseVersion() const { return poseVersion_; }
    // Changes whenever the world pose may have changed: this object's or a parent's pose was set,
    // or the object moved to another parent. Never the same for two different poses in a World.
    uint64_t worldPoseVersion() const { return worldPose().version; }

    // --- components
    const std::vector<std::shared_ptr<Component>>& components() const { return components_; }
    template <class T> T* getComponent() const;
    template <class T> std::vector<T*> getComponents() const;
    // This object first, then its children depth first. Inactive children only when asked.
    template <class T> T* getComponentInChildren(bool includeInactive = false);
    template <class T> std::vector<T*> getComponentsInChildren(bool includeInactive = false);
    // This object first, then its parents.
    template <class T> T* getComponentInParent();
    Component* getComponent(const TypeInfo& type) const;
    Component* getComponent(std::string_view typeName) const;

    template <class T> T& addComponent();
    Component& addComponent(const TypeInfo& type);

private:
    friend class World;
    friend class Component;
    void refreshActiveInHierarchy(bool parentActive);
    struct WorldPose {
        Mat4 matrix{1};
        Mat4 inverse{1};
        Quat rotation{1, 0, 0, 0};
        Vec3 scale{1};
        uint64_t version = 0;
        bool stale = true;        // invariant: a stale object's children are stale too
        bool inverseStale = true;
    };
    void posed() { ++poseVersion_; markMoved(); }
    void markMoved();
    const WorldPose& worldPose() const { return cache_.stale ? refreshWorldPose() : cache_; }
    const WorldPose& refreshWorldPose() const;
    template <class F> void visit(bool includeInactive, F&& f);

    World* world_;
    uint64_t id_;
    std::string name_;
    std::string tag_ = "Untagged";
    int layer_ = 0;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = true;
    bool removed_ = false;
    bool keptAcrossLoads_ = false;
    bool destroyQueued_ = false;
    SceneObject* parent_ = nullptr;
    std::vector<SceneObject*> children_;
    Vec3 localPosition_{0};
    Quat localRotation_{1, 0, 0, 0};
    Vec3 localScale_{1};
    uint64_t poseVersion_ = 0;
    mutable WorldPose cache_;
    std::vector<std::shared_ptr<Component>> components_;
};

// ---- templates

template <class T> T* SceneObject::getComponent() const {
    for (auto& c : components_)
        if (!c->removed())
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
}

template <class T> std::vector<T*> SceneObject::getComponents() const {
    std::vector<T*> out;
    for (auto& c : components_)
        if (!c->removed())
            if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    return out;
}

template <class F> void SceneObject::visit(bool includeInactive, F&& f) {
    if (!includeInactive && !activeInHierarchy_) return;
    if (f(*this)) return;
    for (SceneObject* c : children_) c->visit(includeInactive, f);
}

template <class T> T* SceneObject::getComponentInChildren(bool includeInactive) {
    T* found = nullptr;
    visit(includeInactive, [&](SceneObject& o) {
        if (!found) found = o.getComponent<T>();
        return found != nullptr;
    });
    return found;
}

template <class T> std::vector<T*> SceneObject::getComponentsInChildren(bool includeInactive) {
    std::vector<T*> out;
    visit(includeInactive, [&](SceneObject& o) {
        for (T* t : o.getComponents<T>()) out.push_back(t);
        return false;
    });
    return out;
}

template <class T> T* SceneObject::getComponentInParent() {
    for (SceneObject* o = this; o; o = o->parent_)
        if (T* t = o->getComponent<T>()) return t;
    return nullptr;
}

template <class T> T* Component::getComponent() const { return object_->getComponent<T>(); }

// Asked of every updating component each frame.
inline bool Component::isActiveAndEnabled() const { return enabled_ && !removed_ && object_->activeInHierarchy(); }
inline World& Component::world() const { return object_->world(); }

} // namespace engine
