#pragma once
// World: one running game. It owns the scene objects, the clock, the scheduler of deferred calls
// and routines, input, the ProfileStore and the platform services. No globals: several worlds
// can run side by side in one process.
#include "platform/engine/asset.h"
#include "platform/engine/clock.h"
#include "platform/engine/component.h"
#include "platform/engine/input.h"
#include "platform/engine/log.h"
#include "platform/engine/random.h"
#include "platform/engine/registry.h"
#include "platform/engine/routine.h"
#include "platform/engine/scene_object.h"
#include "platform/engine/scheduler.h"
#include "platform/engine/services.h"
#include "platform/engine/systems.h"
#include "platform/store/profile_store.h"

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <queue>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace engine {

// Told when each frame has run, after everything in it: a replay recorder's checkpoints.
class FrameObserver {
public:
    virtual ~FrameObserver() = default;
    virtual void frameDone(World& world) = 0;
};

struct WorldConfig {
    std::vector<TypeModule> modules;                 // component types to register
    std::unique_ptr<store::ProfileStore> store;      // default: a memory store
    uint64_t seed = 1;
    std::filesystem::path assetsDir;                 // scenes, templates, data tables
};

class World {
public:
    explicit World(WorldConfig config = {});
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    TypeRegistry& registry() { return registry_; }
    AssetLibrary& assets() { return assets_; }
    store::ProfileStore& prefs() { return *store_; }
    Input& input() { return input_; }
    const Clock& time() const { return clock_; }
    void setTimeScale(double s) { clock_.setTimeScale(s); }
    Services& services() { return services_; }
    Log& log() { return log_; }
    Random& random() { return random_; }
    const std::filesystem::path& assetsDir() const { return assetsDir_; }

    PhysicsSystem* physics() { return physics_.get(); }
    void setPhysics(std::unique_ptr<PhysicsSystem> p) { physics_ = std::move(p); }
    SceneSource* sceneSource() { return sceneSource_.get(); }
    void setSceneSource(std::unique_ptr<SceneSource> s) { sceneSource_ = std::move(s); }
    // Changes whenever a component is added, removed, switched on or off, or an object changes
    // parent: lookups that walk components and parents may keep their answer until then.
    uint64_t structureVersion() const { return structureVersion_; }
    void structureChanged() { ++structureVersion_; }
    // A fresh number for each world pose that scene objects work out.
    uint64_t nextPoseVersion() { return ++poseVersions_; }
    // Extra per-world services of other modules (vehicle settings, network ...), by type.
    template <class T> T& service();

    // ---- objects
    SceneObject& createObject(std::string name, SceneObject* parent = nullptr);
    // A copy of template `name` ("Car3", "Netlyn Vehicles/Car3"), named "Car3(Clone)". Null when
    // there is no such template (logged); throws DataError for a broken one.
    SceneObject* instantiate(const std::string& templateName, SceneObject* parent = nullptr);
    SceneObject* instantiate(const std::string& templateName, const Vec3& position, const Quat& rotation,
                             SceneObject* parent = nullptr);
    // Removal happens at the end of the frame (or of the frame in which `delay` runs out).
    void destroy(SceneObject& object, double delay = 0);
    void destroy(Component& component);
    void keepAcrossLoads(SceneObject& object);

    // Lookups see active objects only. `find` takes a name or a "Parent/Child" path.
    SceneObject* find(std::string_view nameOrPath) const;
    SceneObject* findWithTag(std::string_view tag) const;
    std::vector<SceneObject*> findAllWithTag(std::string_view tag) const;
    // First active and enabled component of a type in the whole world.
    Component* findComponent(const TypeInfo& type) const;
    template <class T> T* findComponent() const;
    template <class T> std::vector<T*> findComponents() const;
    const std::vector<std::shared_ptr<SceneObject>>& objects() const { return objects_; }
    std::shared_ptr<SceneObject> objectById(uint64_t id) const;

    // Groups creation (a scene, a template copy): onCreate and onEnable run when the outermost
    // batch ends, after every field has been filled.
    void beginBatch() { ++batchDepth_; }
    void endBatch();
    // True while a scene or template is being filled in; widgets take values then without events.
    bool inBatch() const { return batchDepth_ > 0; }

    // ---- scenes
    // Replaces the scene at the end of the frame. A scene that fails to load leaves the current
    // one running and logs why; lastSceneError() tells it.
    void loadScene(std::string name);
    void reloadScene() { loadScene(sceneName_); }
    const std::string& sceneName() const { return sceneName_; }
    const std::string& pendingScene() const { return pendingScene_; }
    const std::string& lastSceneError() const { return lastSceneError_; }
    // Broken data a script met while running (a template that does not load, say): the game
    // cannot go on as its data means, so this is said on standard error, not only in the log.
    // The first such error since the last take; the driver ends a script with it.
    void reportDataError(const std::string& message);
    std::string takeDataError() { return std::exchange(dataError_, {}); }
    // Scenes built by code (tests, tools); data scenes come from the scene source.
    void addSceneBuilder(std::string name, std::function<void(World&)> builder);
    bool hasScene(const std::string& name) const;
    // Loads a scene at once (outside a frame): the executable's start, and tests.
    void loadSceneNow(const std::string& name);

    // ---- running
    // One frame of `realSeconds` (scaled by the time scale for game time).
    void frame(double realSeconds);
    void frames(int count, double realSecondsEach) { for (int i = 0; i < count; ++i) frame(realSecondsEach); }
    void setFrameObserver(FrameObserver* o) { frameObserver_ = o; }
    // Flushes the store, removes everything.
    void shutdown();

    // ---- engine internals used by components and other modules
    // Deferred calls and routines; see Scheduler. The method is looked up by name and logged when
    // the component's type has no such method taking no parameters.
    void scheduleInvoke(Component& c, std::string_view method, double delay, double period);
    void scheduleStackedInvoke(Component& c, std::string_view method, double delay, double period);
    void cancelInvokes(Component& c, std::string_view method) { scheduler_.cancel(c, method); }
    bool isInvoking(const Component& c, std::string_view method) const { return scheduler_.isInvoking(c, method); }
    size_t pendingInvokes() const { return scheduler_.pendingInvokes(); }
    void startRoutine(Component& owner, Routine routine) { scheduler_.startRoutine(owner, std::move(routine)); }
    void stopRoutines(Component& owner) { scheduler_.stopRoutines(owner); }
    Scheduler& scheduler() { return scheduler_; }
    // Calls a hook with errors caught and logged, so one broken script does not stop the game.
    template <class F> void guarded(Component& c, const char* hook, F&& f);
    // What guarded() says of a hook that threw.
    void hookFailed(Component& c, const char* hook, const DataError& e);
    void hookFailed(Component& c, const char* hook, const std::exception& e);
    void onComponentEnabledChanged(Component& c);
    void onObjectActivated(SceneObject& o);
    void onObjectDeactivated(SceneObject& o);
    void indexName(SceneObject& o, const std::string& oldName);
    void indexTag(SceneObject& o, const std::string& oldTag);
    Component& attach(SceneObject& o, std::shared_ptr<Component> c, const TypeInfo& type);

private:
    template <class Hook> void runHooks(const std::vector<Component*>& list, const char* name, Hook hook);
    void runPendingStarts();
    void activate(Component& c);
    void processRemovals();
    void removeNow(SceneObject& o);
    void applyPendingScene();
    void compactLists();

    TypeRegistry registry_;
    AssetLibrary assets_;
    std::unique_ptr<store::ProfileStore> store_;
    Input input_;
    Clock clock_;
    Services services_;
    Log log_;
    Random random_;
    Scheduler scheduler_{clock_, log_};
    std::filesystem::path assetsDir_;
    std::unique_ptr<PhysicsSystem> physics_;
    std::unique_ptr<SceneSource> sceneSource_;
    std::unordered_map<std::type_index, std::shared_ptr<void>> services_by_type_;

    uint64_t nextObjectId_ = 1;
    std::vector<std::shared_ptr<SceneObject>> objects_;
    std::unordered_map<std::string, std::vector<SceneObject*>> byName_, byTag_;
    std::vector<Component*> fixedList_, updateList_, lateList_;
    std::vector<Component*> pendingStart_, pendingCreate_;
    std::vector<SceneObject*> pendingDestroy_;
    std::vector<std::pair<double, std::weak_ptr<SceneObject>>> delayedDestroy_;
    bool needsCompaction_ = false;
    int batchDepth_ = 0;
    uint64_t structureVersion_ = 0;
    uint64_t poseVersions_ = 0;


    std::string sceneName_, pendingScene_, lastSceneError_, dataError_;
    bool scenePending_ = false;
    std::unordered_map<std::string, std::function<void(World&)>> sceneBuilders_;
    bool shutDown_ = false;
    FrameObserver* frameObserver_ = nullptr;
};

// ---- templates

template <class T> T& World::service() {
    auto& slot = services_by_type_[typeid(T)];
    if (!slot) slot = std::make_shared<T>();
    return *static_cast<T*>(slot.get());
}

template <class T> T* World::findComponent() const {
    for (auto& o : objects_)
        if (o->activeInHierarchy() && !o->removed())
            for (auto& c : o->components())
                if (c->enabled() && !c->removed())
                    if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
}

template <class T> std::vector<T*> World::findComponents() const {
    std::vector<T*> out;
    for (auto& o : objects_)
        if (o->activeInHierarchy() && !o->removed())
            for (auto& c : o->components())
                if (!c->removed())
                    if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    return out;
}

template <class F> void World::guarded(Component& c, const char* hook, F&& f) {
    try {
        f();
    } catch (const DataError& e) {
        hookFailed(c, hook, e);
    } catch (const std::exception& e) {
        hookFailed(c, hook, e);
    }
}

template <class T> T& SceneObject::addComponent() {
    const TypeInfo* type = world_->registry().find(typeid(T));
    if (!type) throw std::logic_error(std::string("component type not registered: ") + typeid(T).name());
    return static_cast<T&>(world_->attach(*this, std::make_shared<T>(), *type));
}

} // namespace engine
