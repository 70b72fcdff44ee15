#pragma once
// Component: behaviour attached to a scene object. The world calls its hooks in this order each
// frame: physics steps (onFixedStep, then trigger and collision events), onUpdate, deferred
// calls and timed routines, onLateUpdate, then removals and a pending scene load.
#include "platform/engine/math.h"
#include "platform/engine/routine.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Collider;
class SceneObject;
class World;
struct TypeInfo;

struct Collision {
    Collider* collider = nullptr; // the other collider
    Vec3 point{0};
    Vec3 normal{0};
    Vec3 relativeVelocity{0};
};

class Component : public std::enable_shared_from_this<Component> {
public:
    virtual ~Component() = default;

    SceneObject& object() const { return *object_; }
    inline World& world() const; // inline, in scene_object.h
    const TypeInfo& type() const { return *type_; }

    bool enabled() const { return enabled_; }
    void setEnabled(bool on);
    inline bool isActiveAndEnabled() const; // inline, in scene_object.h
    // True once the component or its object has been removed; Refs then read null.
    bool removed() const { return removed_; }
    std::shared_ptr<Component> sharedSelf() { return shared_from_this(); }

    // Hooks. onCreate runs once when the object is first active; onStart once before the first
    // onFixedStep or onUpdate.
    virtual void onCreate() {}
    virtual void onEnable() {}
    virtual void onStart() {}
    virtual void onFixedStep() {}
    virtual void onUpdate() {}
    virtual void onLateUpdate() {}
    virtual void onDisable() {}
    virtual void onDestroy() {}
    virtual void onTriggerEnter(Collider& other) {}
    virtual void onTriggerStay(Collider& other) {}
    virtual void onTriggerExit(Collider& other) {}
    virtual void onCollisionEnter(const Collision& collision) {}
    // A tool (the automation driver's `set`) changed one of this component's fields at run time.
    virtual void onValidate() {}

    // Deferred calls of this component's own registered methods, by name. They run on a later
    // frame and are dropped when the object is removed.
    void invoke(std::string_view method, double delay);
    void invokeRepeating(std::string_view method, double delay, double period);
    // invokeRepeating for calls a script schedules again and again: identical calls falling due
    // together share one scheduler entry (World::scheduleStackedInvoke).
    void invokeRepeatingStacked(std::string_view method, double delay, double period);
    void cancelInvoke();
    void cancelInvoke(std::string_view method);
    bool isInvoking(std::string_view method) const;

    // Runs `routine` now until its first wait; it is cancelled with this component.
    void startRoutine(Routine routine);
    void stopRoutines();

    // Shortcuts onto the owning object.
    template <class T> T* getComponent() const;

private:
    friend class World;
    friend class Scheduler;
    friend class SceneObject;
    SceneObject* object_ = nullptr;
    const TypeInfo* type_ = nullptr;
    bool enabled_ = true;
    bool created_ = false;  // onCreate ran
    bool enableSent_ = false; // onEnable ran without a matching onDisable
    bool started_ = false;
    bool removed_ = false;
    uint32_t invokeEpoch_ = 0; // bumped by cancelInvoke() to drop pending calls
    std::vector<uint64_t> routines_;
};

} // namespace engine
