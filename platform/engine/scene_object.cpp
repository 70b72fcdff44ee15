/*
 * Keeps a tree of objects whose world transforms are worked out on demand and cached. The local
 * position, rotation and scale are what is stored; setting one marks the caches of the object and
 * its descendants stale, and the next read of a world value rebuilds them from the parents down.
 * World-space setters convert into the parent's space and then use the local setters. Changes of
 * name, tag, activity and parent are reported to the World after the object's own fields are
 * updated.
 */
#include "platform/engine/scene_object.h"

#include "platform/engine/world.h"

#include <algorithm>
#include <glm/gtc/matrix_transform.hpp>

namespace engine {

SceneObject::SceneObject(World& world, uint64_t id, std::string name) : world_(&world), id_(id), name_(std::move(name)) {}
SceneObject::~SceneObject() = default;

void SceneObject::setName(std::string name) {
    // Moved out before the new name is stored, because indexName needs both: the old one as an
    // argument, the new one from the object.
    std::string old = std::move(name_);
    name_ = std::move(name);
    world_->indexName(*this, old);
}

void SceneObject::setTag(std::string tag) {
    std::string old = std::move(tag_);
    tag_ = std::move(tag);
    world_->indexTag(*this, old);
}

void SceneObject::setActive(bool active) {
    if (activeSelf_ == active) return;
    activeSelf_ = active;
    refreshActiveInHierarchy(parent_ ? parent_->activeInHierarchy_ : true);
}

void SceneObject::refreshActiveInHierarchy(bool parentActive) {
    // An object switched on under an inactive parent is inactive here, and comes back with the
    // parent because activeSelf_ is left alone.
    const bool now = parentActive && activeSelf_ && !removed_;
    if (now != activeInHierarchy_) {
        activeInHierarchy_ = now;
        if (now) world_->onObjectActivated(*this);
        else world_->onObjectDeactivated(*this);
    }
    for (SceneObject* c : children_) c->refreshActiveInHierarchy(activeInHierarchy_);
}

void SceneObject::setParent(SceneObject* parent, bool keepWorldPose) {
    if (parent == parent_) return;
    // Starts at the new parent itself, so an object cannot be its own parent either. Nothing has
    // changed yet, so a throw leaves the tree as it was.
    for (SceneObject* p = parent; p; p = p->parent_)
        if (p == this) throw std::logic_error("cannot parent \"" + name_ + "\" under its own child");
    // Read before the parent changes, since world values are computed through parent_.
    const Vec3 wp = position();
    const Quat wr = rotation();
    const Vec3 ws = lossyScale();
    if (parent_) {
        auto& sib = parent_->children_;
        sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
    }
    parent_ = parent;
    if (parent_) parent_->children_.push_back(this);
    if (keepWorldPose) {
        setRotation(wr);
        setPosition(wp);
        // World scale is the product of local scales, so it is divided back: world 6 under a
        // parent of 2 gives local 3. A zero parent axis keeps the world value instead of dividing
        // by zero.
        const Vec3 ps = parent_ ? parent_->lossyScale() : Vec3(1);
        localScale_ = Vec3(ps.x ? ws.x / ps.x : ws.x, ps.y ? ws.y / ps.y : ws.y, ps.z ? ws.z / ps.z : ws.z);
    }
    // localScale_ was written directly, and without keepWorldPose no setter ran, so the cache must
    // be marked here.
    posed();
    world_->structureChanged();
    refreshActiveInHierarchy(parent_ ? parent_->activeInHierarchy_ : true);
}

SceneObject* SceneObject::findChild(std::string_view path) const {
    const size_t slash = path.find('/');
    const std::string_view head = path.substr(0, slash);
    for (SceneObject* c : children_) {
        if (c->removed_ || c->name_ != head) continue;
        if (slash == std::string_view::npos) return c;
        // A miss below does not end the search: a later child of the same name may hold the rest
        // of the path.
        if (SceneObject* deeper = c->findChild(path.substr(slash + 1))) return deeper;
    }
    return nullptr;
}

SceneObject* SceneObject::root() {
    SceneObject* o = this;
    while (o->parent_) o = o->parent_;
    return o;
}

bool SceneObject::isChildOf(const SceneObject& ancestor) const {
    for (const SceneObject* p = parent_; p; p = p->parent_)
        if (p == &ancestor) return true;
    return false;
}

void SceneObject::markMoved() {
    if (cache_.stale) return; // the children are stale already
    cache_.stale = true;
    for (SceneObject* c : children_) c->markMoved();
}

const SceneObject::WorldPose& SceneObject::refreshWorldPose() const {
    // translate * rotate * scale, written out: the rotation's columns scaled, then the offset.
    Mat4 local = glm::mat4_cast(localRotation_);
    local[0] *= localScale_.x;
    local[1] *= localScale_.y;
    local[2] *= localScale_.z;
    local[3] = Vec4(localPosition_, 1);
    if (parent_) {
        // Refreshes a stale parent first, so no object is fresh under a stale one; markMoved
        // relies on this when it stops early.
        const WorldPose& up = parent_->worldPose();
        cache_.matrix = up.matrix * local;
        // Normalized so that rounding errors do not build up along a deep chain.
        cache_.rotation = glm::normalize(up.rotation * localRotation_);
        cache_.scale = up.scale * localScale_;
    } else {
        cache_.matrix = local;
        cache_.rotation = localRotation_;
        cache_.scale = localScale_;
    }
    cache_.version = world_->nextPoseVersion();
    cache_.stale = false;
    cache_.inverseStale = true;
    return cache_;
}

const Mat4& SceneObject::worldToLocal() const {
    const WorldPose& pose = worldPose();
    if (pose.inverseStale) {
        cache_.inverse = glm::inverse(pose.matrix);
        cache_.inverseStale = false;
    }
    return cache_.inverse;
}

void SceneObject::setPosition(const Vec3& p) {
    setLocalPosition(parent_ ? parent_->inverseTransformPoint(p) : p);
}

void SceneObject::setRotation(const Quat& q) {
    // World rotation is parent * local, so local is inverse(parent) * world.
    setLocalRotation(parent_ ? glm::inverse(parent_->rotation()) * q : q);
}

Vec3 SceneObject::transformPoint(const Vec3& local) const {
    return Vec3(localToWorld() * Vec4(local, 1));
}

Vec3 SceneObject::inverseTransformPoint(const Vec3& world) const { return Vec3(worldToLocal() * Vec4(world, 1)); }

void SceneObject::translate(const Vec3& delta, bool worldSpace) {
    setPosition(position() + (worldSpace ? delta : rotation() * delta));
}

void SceneObject::rotate(const Vec3& eulerDegrees, bool worldSpace) {
    const Quat r = quatFromEulerDegrees(eulerDegrees);
    // Multiplying on the left turns about the world's axes, on the right about the object's own.
    if (worldSpace) setRotation(r * rotation());
    else setLocalRotation(localRotation_ * r);
}

void SceneObject::lookAt(const Vec3& target, const Vec3& worldUp) {
    const Vec3 dir = target - position();
    // A target this close gives no usable direction to normalize, so the rotation stays.
    if (glm::length(dir) < 1e-6f) return;
    // glm::quatLookAt looks down -Z; our forward is +Z.
    setRotation(glm::quatLookAtLH(glm::normalize(dir), worldUp));
}

Component* SceneObject::getComponent(const TypeInfo& type) const {
    for (auto& c : components_)
        if (!c->removed() && c->type().isA(type)) return c.get();
    return nullptr;
}

Component* SceneObject::getComponent(std::string_view typeName) const {
    const TypeInfo* t = world_->registry().find(typeName);
    return t ? getComponent(*t) : nullptr;
}

Component& SceneObject::addComponent(const TypeInfo& type) {
    if (!type.create) throw std::logic_error("component type cannot be created: " + type.name);
    return world_->attach(*this, type.create(), type);
}

} // namespace engine
