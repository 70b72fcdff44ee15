#pragma once
// Interfaces the world calls into, implemented by other modules: physics and the scene loader.
#include <functional>
#include <memory>
#include <string>

namespace engine {

class SceneObject;
class World;

class PhysicsSystem {
public:
    virtual ~PhysicsSystem() = default;
    // One fixed step: advance bodies, then deliver trigger and collision events.
    virtual void step(double dt) = 0;
    // An object is about to be removed (or its collider disabled): forget it, send leave events.
    virtual void objectRemoved(SceneObject& object) = 0;
};

// Builds scenes and templates from data.
class SceneSource {
public:
    virtual ~SceneSource() = default;
    virtual bool hasScene(const std::string& name) const = 0;
    // Reads and checks the whole scene; throws DataError (naming file, object and field) before
    // anything is created. The returned builder creates the scene's objects and cannot fail.
    virtual std::function<void(World&)> prepareScene(const std::string& name) = 0;
    // Creates a copy of a template as a root object (or under `parent`). Returns null when there
    // is no such template; throws DataError for a broken one.
    virtual SceneObject* instantiateTemplate(World& world, const std::string& name, SceneObject* parent) = 0;
};

} // namespace engine
