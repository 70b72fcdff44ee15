/*
 * Runs a game world: it owns the objects, sends components their hooks, advances the clock and
 * swaps scenes. A component passes through attach() and activate() for onCreate and onEnable, then
 * waits in pendingStart_ for onStart; runHooks() skips it until that has run. Removal has two
 * stages: removeNow() flags objects and takes them out of the indexes, and compactLists() later
 * drops the pointers and the world's ownership. destroy() on an object and loadScene() just queue
 * work that frame() carries out after the late updates, so hooks may call them in the middle of a
 * walk.
 */
#include "platform/engine/world.h"

#include <algorithm>
#include <iostream>

namespace engine {

World::World(WorldConfig config)
    : store_(config.store ? std::move(config.store) : store::makeMemoryStore()),
      random_(config.seed),
      assetsDir_(std::move(config.assetsDir)) {
    // Modules register their types here, before the world has any object.
    for (TypeModule m : config.modules) m(registry_);
}

World::~World() { shutdown(); }

// Repeat calls do nothing, so the destructor may follow an explicit shutdown.
void World::shutdown() {
    if (shutDown_) return;
    shutDown_ = true;
    // Queuing the roots is enough, since removeNow() takes the children along. Roots kept across
    // loads go too.
    for (auto& o : objects_)
        if (!o->parent()) destroy(*o);
    processRemovals();
    // Routines are forgotten after the removals, once the onDisable and onDestroy hooks have run.
    // The store is flushed last, so it includes whatever those hooks wrote.
    scheduler_.clear();
    objects_.clear();
    store_->flushAndWait();
}

// ---------------------------------------------------------------- objects

SceneObject& World::createObject(std::string name, SceneObject* parent) {
    // Ids only rise and new objects go to the back, so objects_ and both index lists stay sorted
    // by id. objectById() and the index functions search them by halves and depend on this.
    auto obj = std::make_shared<SceneObject>(*this, nextObjectId_++, std::move(name));
    objects_.push_back(obj);
    byName_[obj->name()].push_back(obj.get());
    byTag_[obj->tag()].push_back(obj.get());
    // The local pose is kept, so a new child starts exactly at its parent's pose.
    if (parent) obj->setParent(parent, false);
    return *obj;
}

// The type's hook bits decide which walks the component joins. Outside a batch its onCreate and
// onEnable may run before this returns; inside one they wait for endBatch().
Component& World::attach(SceneObject& o, std::shared_ptr<Component> c, const TypeInfo& type) {
    c->object_ = &o;
    c->type_ = &type;
    o.components_.push_back(c);
    structureChanged();
    Component& ref = *c;
    if (type.hooks & kHookFixedStep) fixedList_.push_back(&ref);
    if (type.hooks & kHookUpdate) updateList_.push_back(&ref);
    if (type.hooks & kHookLateUpdate) lateList_.push_back(&ref);
    if (batchDepth_ > 0) pendingCreate_.push_back(&ref);
    else activate(ref);
    return ref;
}

// Safe to repeat: created_ limits onCreate to one call, and enableSent_ pairs each onEnable with a
// later onDisable. onCreate needs just an active object, so a disabled component gets it too.
void World::activate(Component& c) {
    if (c.removed_ || !c.object_->activeInHierarchy()) return;
    if (!c.created_) {
        // Set before the hook, so that enabling the component from inside onCreate gets past the
        // created_ test in onComponentEnabledChanged().
        c.created_ = true;
        guarded(c, "onCreate", [&] { c.onCreate(); });
    }
    // Tested after onCreate because that hook may have disabled or destroyed its own component.
    if (c.enabled_ && !c.enableSent_ && !c.removed_) {
        c.enableSent_ = true;
        guarded(c, "onEnable", [&] { c.onEnable(); });
        if (!c.started_) pendingStart_.push_back(&c);
    }
}

void World::endBatch() {
    // Batches nest: going from depth 2 to 1 returns here, and only the outermost end wakes the
    // components.
    if (--batchDepth_ > 0) return;
    std::vector<Component*> created;
    // Swapped out first, because a hook run below may open a batch of its own and fill
    // pendingCreate_ again.
    created.swap(pendingCreate_);
    for (Component* c : created) activate(*c);
}

void World::onComponentEnabledChanged(Component& c) {
    structureChanged();
    // A component not yet created needs nothing now; activate() reads enabled_ when its turn
    // comes.
    if (c.removed_ || !c.object_->activeInHierarchy() || !c.created_) return;
    if (c.enabled_) {
        activate(c);
    } else if (c.enableSent_) {
        c.enableSent_ = false;
        guarded(c, "onDisable", [&] { c.onDisable(); });
    }
}

void World::onObjectActivated(SceneObject& o) {
    if (batchDepth_ > 0) {
        // A component attached in this same batch may now be listed twice. The second activate()
        // finds its flags set and sends nothing.
        for (auto& c : o.components_) pendingCreate_.push_back(c.get());
        return;
    }
    for (auto& c : o.components_) activate(*c);
}

void World::onObjectDeactivated(SceneObject& o) {
    for (auto& c : o.components_) {
        if (c->enableSent_) {
            c->enableSent_ = false;
            guarded(*c, "onDisable", [&] { c->onDisable(); });
        }
        // Routines stop when their object is switched off.
        stopRoutines(*c);
    }
    if (physics_) physics_->objectRemoved(o);
}

SceneObject* World::instantiate(const std::string& templateName, SceneObject* parent) {
    if (!sceneSource_) {
        log_.write("No template source: cannot create \"" + templateName + "\"");
        return nullptr;
    }
    SceneObject* o = sceneSource_->instantiateTemplate(*this, templateName, parent);
    if (!o) log_.write("No template named \"" + templateName + "\"");
    return o;
}

SceneObject* World::instantiate(const std::string& templateName, const Vec3& position, const Quat& rotation,
                                SceneObject* parent) {
    // Place the copy before its scripts wake, so onCreate sees the final pose.
    beginBatch();
    SceneObject* o = nullptr;
    // endBatch() must run on a throw as well. Otherwise batchDepth_ would stay above 0 and later
    // components would never be activated.
    try {
        o = instantiate(templateName, parent);
        if (o) {
            // The pose is in world space even when a parent is given.
            o->setPosition(position);
            o->setRotation(rotation);
        }
    } catch (...) {
        endBatch();
        throw;
    }
    endBatch();
    return o;
}

// The object stays live and can still be found until processRemovals(). A delay counts game time:
// 2 seconds asked at time 10 falls due in the first frame whose time reaches 12.
void World::destroy(SceneObject& object, double delay) {
    if (object.removed_ || object.destroyQueued_) return;
    if (delay > 0) {
        // Held weakly, so an object removed sooner lets the request lapse.
        delayedDestroy_.emplace_back(clock_.time_ + delay, object.weak_from_this());
        return;
    }
    object.destroyQueued_ = true;
    pendingDestroy_.push_back(&object);
}

void World::destroy(Component& component) {
    if (component.removed_) return;
    if (component.enableSent_) {
        component.enableSent_ = false;
        guarded(component, "onDisable", [&] { component.onDisable(); });
    }
    // A component that never got onCreate gets no onDestroy either.
    if (component.created_) guarded(component, "onDestroy", [&] { component.onDestroy(); });
    component.removed_ = true;
    structureChanged();
    stopRoutines(component);
    // The component stays in its lists, flagged as removed, because a walk may be going through
    // them now.
    needsCompaction_ = true;
}

// The mark goes on the root because applyPendingScene() looks at roots alone and keeps or destroys
// whole trees.
void World::keepAcrossLoads(SceneObject& object) { object.root()->keptAcrossLoads_ = true; }

// Call this after the name has changed: the new name is read from the object, the old one is
// passed in.
void World::indexName(SceneObject& o, const std::string& oldName) {
    auto& old = byName_[oldName];
    old.erase(std::remove(old.begin(), old.end(), &o), old.end());
    auto& now = byName_[o.name()];
    // Keep creation order so "the first one" is stable.
    now.insert(std::upper_bound(now.begin(), now.end(), &o, [](SceneObject* a, SceneObject* b) { return a->id() < b->id(); }), &o);
}

void World::indexTag(SceneObject& o, const std::string& oldTag) {
    auto& old = byTag_[oldTag];
    old.erase(std::remove(old.begin(), old.end(), &o), old.end());
    auto& now = byTag_[o.tag()];
    now.insert(std::upper_bound(now.begin(), now.end(), &o, [](SceneObject* a, SceneObject* b) { return a->id() < b->id(); }), &o);
}

SceneObject* World::find(std::string_view nameOrPath) const {
    // A plain name looks through the index at any depth; a slash makes it a path from a root.
    // "/A/B" becomes "A/B", so s is 1, the root name is "A" and the rest is "B".
    const size_t slash = nameOrPath.find('/');
    if (slash == std::string_view::npos) {
        auto it = byName_.find(std::string(nameOrPath));
        if (it == byName_.end()) return nullptr;
        for (SceneObject* o : it->second)
            if (o->activeInHierarchy() && !o->removed()) return o;
        return nullptr;
    }
    // A path starts at a root object ("/Root/Child" or "Root/Child").
    std::string_view path = nameOrPath.front() == '/' ? nameOrPath.substr(1) : nameOrPath;
    const size_t s = path.find('/');
    auto it = byName_.find(std::string(path.substr(0, s)));
    if (it == byName_.end()) return nullptr;
    // Every segment may have namesakes; an inactive one does not hide an active one after it.
    auto activeBelow = [](auto& self, const SceneObject& from, std::string_view rest) -> SceneObject* {
        const size_t slash = rest.find('/');
        const std::string_view name = rest.substr(0, slash);
        for (SceneObject* c : from.children()) {
            // activeSelf() is enough here, since each object above on the path has already passed
            // the same test.
            if (c->name() != name || !c->activeSelf() || c->removed()) continue;
            if (slash == std::string_view::npos) return c;
            // When this branch lacks the rest of the path, the loop goes on to the next namesake.
            if (SceneObject* deeper = self(self, *c, rest.substr(slash + 1))) return deeper;
        }
        return nullptr;
    };
    for (SceneObject* o : it->second) {
        if (o->parent() || !o->activeSelf() || o->removed()) continue;
        if (s == std::string_view::npos) return o; // "/Root"
        if (SceneObject* c = activeBelow(activeBelow, *o, path.substr(s + 1))) return c;
    }
    return nullptr;
}

SceneObject* World::findWithTag(std::string_view tag) const {
    auto it = byTag_.find(std::string(tag));
    if (it == byTag_.end()) return nullptr;
    for (SceneObject* o : it->second)
        if (o->activeInHierarchy() && !o->removed()) return o;
    return nullptr;
}

std::vector<SceneObject*> World::findAllWithTag(std::string_view tag) const {
    std::vector<SceneObject*> out;
    auto it = byTag_.find(std::string(tag));
    if (it == byTag_.end()) return out;
    for (SceneObject* o : it->second)
        if (o->activeInHierarchy() && !o->removed()) out.push_back(o);
    return out;
}

// Goes through the objects in creation order, so the oldest match wins. The cost grows with the
// number of objects and components.
Component* World::findComponent(const TypeInfo& type) const {
    for (auto& o : objects_)
        if (o->activeInHierarchy() && !o->removed())
            for (auto& c : o->components())
                if (c->enabled() && !c->removed() && c->type().isA(type)) return c.get();
    return nullptr;
}

std::shared_ptr<SceneObject> World::objectById(uint64_t id) const {
    auto it = std::lower_bound(objects_.begin(), objects_.end(), id, [](const auto& o, uint64_t v) { return o->id() < v; });
    if (it != objects_.end() && (*it)->id() == id && !(*it)->removed()) return *it;
    return nullptr;
}

// ---------------------------------------------------------------- removal

void World::removeNow(SceneObject& o) {
    if (o.removed_) return;
    // Children first, so a parent's onDestroy still sees nothing half-gone above it.
    for (SceneObject* c : std::vector<SceneObject*>(o.children_)) removeNow(*c);
    // Physics hears first, while the components are still alive to receive leave events.
    if (physics_) physics_->objectRemoved(o);
    for (auto& c : o.components_) destroy(*c);
    o.removed_ = true;
    o.activeInHierarchy_ = false;
    structureChanged();
    auto& names = byName_[o.name_];
    names.erase(std::remove(names.begin(), names.end(), &o), names.end());
    auto& tags = byTag_[o.tag_];
    tags.erase(std::remove(tags.begin(), tags.end(), &o), tags.end());
    if (o.parent_ && !o.parent_->removed_) {
        auto& sib = o.parent_->children_;
        sib.erase(std::remove(sib.begin(), sib.end(), &o), sib.end());
    }
    needsCompaction_ = true;
}

void World::processRemovals() {
    const double now = clock_.time_;
    for (auto it = delayedDestroy_.begin(); it != delayedDestroy_.end();) {
        if (it->first <= now) {
            // With no delay given this only queues the object, so the list being walked is
            // unchanged and the loop below removes the object in this same call.
            if (auto o = it->second.lock()) destroy(*o);
            it = delayedDestroy_.erase(it);
        } else {
            ++it;
        }
    }
    // Removing may queue more removals (onDestroy scripts); run until quiet.
    while (!pendingDestroy_.empty()) {
        std::vector<SceneObject*> batch;
        batch.swap(pendingDestroy_);
        // An object already removed along with its parent is skipped by its flag. Its memory is
        // still there to read because compaction comes last.
        for (SceneObject* o : batch) removeNow(*o);
    }
    compactLists();
}

void World::compactLists() {
    if (!needsCompaction_) return;
    needsCompaction_ = false;
    auto dead = [](Component* c) { return c->removed(); };
    // The hook lists hold plain pointers, so they are cleared before the components below are
    // released; the other order would read freed memory.
    std::erase_if(fixedList_, dead);
    std::erase_if(updateList_, dead);
    std::erase_if(lateList_, dead);
    std::erase_if(pendingStart_, dead);
    for (auto& o : objects_)
        if (!o->removed_) std::erase_if(o->components_, [](auto& c) { return c->removed(); });
    std::erase_if(objects_, [](auto& o) { return o->removed_; });
}

// ---------------------------------------------------------------- scenes

void World::addSceneBuilder(std::string name, std::function<void(World&)> builder) {
    sceneBuilders_[std::move(name)] = std::move(builder);
}

bool World::hasScene(const std::string& name) const {
    return sceneBuilders_.count(name) || (sceneSource_ && sceneSource_->hasScene(name));
}

// Only notes the name; the switch comes at the end of the frame. If two loads are asked for in one
// frame, the later one wins.
void World::loadScene(std::string name) {
    pendingScene_ = std::move(name);
    scenePending_ = true;
}

void World::reportDataError(const std::string& message) {
    const std::string line = "broken game data " + message;
    log_.write(line);
    std::cerr << "carcity: " << line << std::endl;
    // Keeps the first error, as later ones often follow from it; the log gets them all.
    if (dataError_.empty()) dataError_ = line;
}

void World::loadSceneNow(const std::string& name) {
    loadScene(name);
    applyPendingScene();
}

void World::applyPendingScene() {
    if (!scenePending_) return;
    // Cleared before any script runs, so a load requested by an onDestroy or onCreate hook below
    // stays pending for a later call.
    scenePending_ = false;
    const std::string name = std::move(pendingScene_);
    pendingScene_.clear();
    std::function<void(World&)> builder;
    try {
        // Registered builders take precedence over the scene source. A failure in this block
        // leaves the current scene untouched, since nothing has been destroyed yet.
        if (auto it = sceneBuilders_.find(name); it != sceneBuilders_.end()) builder = it->second;
        else if (sceneSource_ && sceneSource_->hasScene(name)) builder = sceneSource_->prepareScene(name);
        else throw DataError("no scene named \"" + name + "\"");
    } catch (const std::exception& e) {
        lastSceneError_ = "scene \"" + name + "\" not loaded: " + e.what();
        log_.write(lastSceneError_);
        return;
    }
    lastSceneError_.clear();
    // A scene load is a natural save point: everything is on disk before the next scene starts.
    store_->flushAndWait();
    for (auto& o : objects_)
        if (!o->parent() && !o->keptAcrossLoads_) destroy(*o);
    processRemovals();
    sceneName_ = name;
    // Batched so that the scene's objects all exist before the first onCreate looks for one of
    // them.
    beginBatch();
    builder(*this);
    endBatch();
}

// ---------------------------------------------------------------- frame

void World::runPendingStarts() {
    // Starting may create objects that need starting too.
    while (!pendingStart_.empty()) {
        std::vector<Component*> batch;
        batch.swap(pendingStart_);
        for (Component* c : batch) {
            // A component enabled, disabled and enabled again before starting is queued twice;
            // started_ stops the second onStart. One that is inactive now is dropped, and
            // activate() queues it again when it next wakes.
            if (c->started_ || !c->isActiveAndEnabled()) continue;
            c->started_ = true;
            guarded(*c, "onStart", [&] { c->onStart(); });
        }
    }
}

void World::hookFailed(Component& c, const char* hook, const DataError& e) {
    reportDataError(std::string("in ") + c.type().name + "." + hook + " on \"" + c.object().name() + "\": " + e.what());
}

void World::hookFailed(Component& c, const char* hook, const std::exception& e) {
    log_.write(std::string("Exception in ") + c.type().name + "." + hook + " on \"" + c.object().name() + "\": " + e.what());
}

// Runs a hook of every started, active component of `list` in order (a component added meanwhile
// waits for the next walk), as guarded() would each: one try block round the whole walk costs
// nothing per call, and after a throw the walk goes on with the next component.
template <class Hook>
void World::runHooks(const std::vector<Component*>& list, const char* name, Hook hook) {
    // The length is fixed up front and items are reached by index, because a hook may attach a
    // component and make the vector move its storage.
    const size_t n = list.size();
    size_t i = 0;
    while (i < n) {
        try {
            for (; i < n; ++i) {
                Component* c = list[i];
                if (c->started_ && c->isActiveAndEnabled()) hook(*c);
            }
        } catch (const DataError& e) {
            // Stepping past the thrower keeps the outer loop from calling it again. DataError is
            // caught first so that it reaches reportDataError(); other exceptions are just logged.
            hookFailed(*list[i++], name, e);
        } catch (const std::exception& e) {
            hookFailed(*list[i++], name, e);
        }
    }
}

void World::frame(double realSeconds) {
    if (shutDown_) return;
    input_.beginFrame();
    ++clock_.frameCount_;
    clock_.unscaledDeltaTime_ = realSeconds;
    clock_.unscaledTime_ += realSeconds;
    // The cap limits how far game time jumps after a long stall, while unscaled time takes the
    // full length. With a time scale of 0 no game time passes, yet onUpdate still runs.
    clock_.deltaTime_ = std::min(realSeconds, Clock::kMaximumDeltaTime) * clock_.timeScale_;
    clock_.time_ += clock_.deltaTime_;

    // Fixed steps catch up with game time.
    clock_.fixedAccumulator_ += clock_.deltaTime_;
    const double step = clock_.fixedDeltaTime_;
    // With a step of 0.02, a frame adding 0.05 runs two steps and carries 0.01 over. The small
    // tolerance lets a step run when rounding leaves the sum a hair short.
    while (clock_.fixedAccumulator_ >= step - 1e-9) {
        clock_.fixedAccumulator_ -= step;
        clock_.fixedTime_ += step;
        // Repeated for each step, so objects made in one step have started before the next.
        runPendingStarts();
        clock_.inFixedStep_ = true;
        runHooks(fixedList_, "onFixedStep", [](Component& c) { c.onFixedStep(); });
        if (physics_) physics_->step(step);
        clock_.inFixedStep_ = false;
    }

    runPendingStarts();
    runHooks(updateList_, "onUpdate", [](Component& c) { c.onUpdate(); });
    scheduler_.runInvokes();
    scheduler_.runResumes();
    // Objects made by updates, deferred calls or routines get onStart before the late updates.
    runPendingStarts();
    runHooks(lateList_, "onLateUpdate", [](Component& c) { c.onLateUpdate(); });
    processRemovals();
    applyPendingScene();
    // The store is given real seconds, so it keeps going while game time is paused.
    store_->tick(realSeconds);
    for (std::string& notice : store_->takeNotices()) log_.write(std::move(notice));
    if (frameObserver_) frameObserver_->frameDone(*this);
}

// ---------------------------------------------------------------- deferred calls

namespace {
// Returns the method if it exists and takes no parameters, as the scheduler requires; otherwise
// logs the name and returns null, and the callers below schedule nothing.
const MethodInfo* deferrable(const Component& c, std::string_view method, Log& log) {
    const MethodInfo* m = c.type().method(method);
    if (m && m->params.empty()) return m;
    log.write("Trying to invoke method " + c.type().name + "." + std::string(method) + " couldn't be called.");
    return nullptr;
}
} // namespace

void World::scheduleInvoke(Component& c, std::string_view method, double delay, double period) {
    if (const MethodInfo* m = deferrable(c, method, log_)) scheduler_.invoke(c, *m, delay, period);
}

void World::scheduleStackedInvoke(Component& c, std::string_view method, double delay, double period) {
    if (const MethodInfo* m = deferrable(c, method, log_)) scheduler_.invokeStacked(c, *m, delay, period);
}

} // namespace engine
