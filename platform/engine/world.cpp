#include "platform/engine/world.h"

#include <algorithm>
#include <iostream>

namespace engine {

World::World(WorldConfig config)
    : store_(config.store ? std::move(config.store) : store::makeMemoryStore()),
      random_(config.seed),
      assetsDir_(std::move(config.assetsDir)) {
    for (TypeModule m : config.modules) m(registry_);
}

World::~World() { shutdown(); }

void World::shutdown() {
    if (shutDown_) return;
    shutDown_ = true;
    for (auto& o : objects_)
        if (!o->parent()) destroy(*o);
    processRemovals();
    routines_.clear();
    objects_.clear();
    store_->flushAndWait();
}

// ---------------------------------------------------------------- objects

SceneObject& World::createObject(std::string name, SceneObject* parent) {
    auto obj = std::make_shared<SceneObject>(*this, nextObjectId_++, std::move(name));
    objects_.push_back(obj);
    byName_[obj->name()].push_back(obj.get());
    byTag_[obj->tag()].push_back(obj.get());
    if (parent) obj->setParent(parent, false);
    return *obj;
}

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

void World::activate(Component& c) {
    if (c.removed_ || !c.object_->activeInHierarchy()) return;
    if (!c.created_) {
        c.created_ = true;
        guarded(c, "onCreate", [&] { c.onCreate(); });
    }
    if (c.enabled_ && !c.enableSent_ && !c.removed_) {
        c.enableSent_ = true;
        guarded(c, "onEnable", [&] { c.onEnable(); });
        if (!c.started_) pendingStart_.push_back(&c);
    }
}

void World::endBatch() {
    if (--batchDepth_ > 0) return;
    std::vector<Component*> created;
    created.swap(pendingCreate_);
    for (Component* c : created) activate(*c);
}

void World::onComponentEnabledChanged(Component& c) {
    structureChanged();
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
    try {
        o = instantiate(templateName, parent);
        if (o) {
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

void World::destroy(SceneObject& object, double delay) {
    if (object.removed_ || object.destroyQueued_) return;
    if (delay > 0) {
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
    if (component.created_) guarded(component, "onDestroy", [&] { component.onDestroy(); });
    component.removed_ = true;
    structureChanged();
    stopRoutines(component);
    needsCompaction_ = true;
}

void World::keepAcrossLoads(SceneObject& object) { object.root()->keptAcrossLoads_ = true; }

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
    for (SceneObject* o : it->second) {
        if (o->parent()) continue;
        if (SceneObject* c = o->findChild(path.substr(s + 1)); c && c->activeInHierarchy()) return c;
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
        for (SceneObject* o : batch) removeNow(*o);
    }
    compactLists();
}

void World::compactLists() {
    if (!needsCompaction_) return;
    needsCompaction_ = false;
    auto dead = [](Component* c) { return c->removed(); };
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

void World::loadScene(std::string name) {
    pendingScene_ = std::move(name);
    scenePending_ = true;
}

void World::reportDataError(const std::string& message) {
    const std::string line = "broken game data " + message;
    log_.write(line);
    std::cerr << "carcity: " << line << std::endl;
    if (dataError_.empty()) dataError_ = line;
}

void World::loadSceneNow(const std::string& name) {
    loadScene(name);
    applyPendingScene();
}

void World::applyPendingScene() {
    if (!scenePending_) return;
    scenePending_ = false;
    const std::string name = std::move(pendingScene_);
    pendingScene_.clear();
    std::function<void(World&)> builder;
    try {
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
            if (c->started_ || !c->isActiveAndEnabled()) continue;
            c->started_ = true;
            guarded(*c, "onStart", [&] { c->onStart(); });
        }
    }
}

void World::frame(double realSeconds) {
    if (shutDown_) return;
    input_.beginFrame();
    ++clock_.frameCount_;
    clock_.unscaledDeltaTime_ = realSeconds;
    clock_.unscaledTime_ += realSeconds;
    clock_.deltaTime_ = std::min(realSeconds, Clock::kMaximumDeltaTime) * clock_.timeScale_;
    clock_.time_ += clock_.deltaTime_;

    // Fixed steps catch up with game time.
    clock_.fixedAccumulator_ += clock_.deltaTime_;
    const double step = clock_.fixedDeltaTime_;
    while (clock_.fixedAccumulator_ >= step - 1e-9) {
        clock_.fixedAccumulator_ -= step;
        clock_.fixedTime_ += step;
        runPendingStarts();
        clock_.inFixedStep_ = true;
        const size_t n = fixedList_.size();
        for (size_t i = 0; i < n; ++i) {
            Component* c = fixedList_[i];
            if (c->started_ && c->isActiveAndEnabled()) guarded(*c, "onFixedStep", [&] { c->onFixedStep(); });
        }
        if (physics_) physics_->step(step);
        clock_.inFixedStep_ = false;
    }

    runPendingStarts();
    {
        const size_t n = updateList_.size();
        for (size_t i = 0; i < n; ++i) {
            Component* c = updateList_[i];
            if (c->started_ && c->isActiveAndEnabled()) guarded(*c, "onUpdate", [&] { c->onUpdate(); });
        }
    }
    runInvokes();
    runResumes(resumes_, clock_.time_);
    runResumes(realtimeResumes_, clock_.unscaledTime_);
    runPendingStarts();
    {
        const size_t n = lateList_.size();
        for (size_t i = 0; i < n; ++i) {
            Component* c = lateList_[i];
            if (c->started_ && c->isActiveAndEnabled()) guarded(*c, "onLateUpdate", [&] { c->onLateUpdate(); });
        }
    }
    processRemovals();
    applyPendingScene();
    store_->tick(realSeconds);
}

// ---------------------------------------------------------------- deferred calls

void World::scheduleInvoke(Component& c, std::string_view method, double delay, double period) {
    const MethodInfo* m = c.type().method(method);
    if (!m || !m->params.empty()) {
        log_.write("Trying to invoke method " + c.type().name + "." + std::string(method) + " couldn't be called.");
        return;
    }
    incoming_.push_back(Invoke{clock_.time_ + std::max(0.0, delay), invokeSeq_++, c.weak_from_this(), m,
                               period > 0 ? period : 0, c.invokeEpoch_});
}

void World::scheduleStackedInvoke(Component& c, std::string_view method, double delay, double period) {
    const MethodInfo* m = c.type().method(method);
    if (!m || !m->params.empty()) {
        log_.write("Trying to invoke method " + c.type().name + "." + std::string(method) + " couldn't be called.");
        return;
    }
    incomingStacked_.emplace_back(clock_.time_ + std::max(0.0, delay),
                                  StackedInvoke{invokeSeq_++, c.weak_from_this(), m, period > 0 ? period : 0, c.invokeEpoch_, 1});
}

namespace {
// Deferred calls take no arguments.
const std::vector<Json> kNoArguments;
struct NoReferences : RefResolver {
    std::shared_ptr<SceneObject> object(const Json&) const override { return nullptr; }
    std::shared_ptr<Asset> asset(std::type_index, const Json&) const override { return nullptr; }
};
const NoReferences kNoReferences;

template <class A, class B> bool sameOwner(const std::weak_ptr<A>& a, const std::weak_ptr<B>& b) {
    return !a.owner_before(b) && !b.owner_before(a);
}
} // namespace

void World::addStacked(double due, StackedInvoke call) {
    // Only entries due within the tolerance can take the call; there are few of them.
    for (auto it = stacked_.lower_bound(due - kDueTolerance); it != stacked_.end() && it->first <= due + kDueTolerance; ++it) {
        StackedInvoke& s = it->second;
        if (s.method == call.method && s.period == call.period && s.epoch == call.epoch && sameOwner(s.target, call.target)) {
            s.count += call.count;
            s.seq = std::min(s.seq, call.seq);
            return;
        }
    }
    stacked_.emplace(due, std::move(call));
}

void World::runStacked(double now, std::vector<std::pair<double, StackedInvoke>>& again) {
    auto node = stacked_.extract(stacked_.begin());
    double due = node.key();
    StackedInvoke& s = node.mapped();
    auto target = s.target.lock();
    if (!target || target->removed() || s.epoch != target->invokeEpoch_) return;
    for (uint32_t i = 0; i < s.count; ++i) {
        if (!callDeferred(*target, *s.method)) return;
        // Cancelled or removed by the call itself: the rest go as their own calls would.
        if (target->removed() || s.epoch != target->invokeEpoch_) return;
    }
    if (s.period <= 0) return;
    due += s.period;
    if (due <= now) due = now + s.period;
    again.emplace_back(due, std::move(s));
}

void World::cancelInvokes(Component& c, std::string_view method) {
    auto stackedMatches = [&](const auto& entry) { return entry.second.method->name == method && entry.second.target.lock().get() == &c; };
    std::erase_if(incomingStacked_, stackedMatches);
    std::erase_if(stacked_, stackedMatches);
    auto matches = [&](const Invoke& i) { return i.method->name == method && i.target.lock().get() == &c; };
    std::erase_if(incoming_, matches);
    // Calls that already ran this frame and wait to be put back, and the one running now.
    std::erase_if(again_, matches);
    std::erase_if(againStacked_, stackedMatches);
    if (runningTarget_ == &c && runningMethod_ && runningMethod_->name == method) runningCancelled_ = true;
    std::vector<Invoke> keep;
    while (!invokes_.empty()) {
        if (!matches(invokes_.top())) keep.push_back(invokes_.top());
        invokes_.pop();
    }
    invokes_ = decltype(invokes_)(std::greater<>(), std::move(keep));
}

bool World::isInvoking(const Component& c, std::string_view method) const {
    auto matches = [&](const Invoke& i) {
        auto t = i.target.lock();
        return t.get() == &c && i.epoch == c.invokeEpoch_ && (method.empty() || i.method->name == method);
    };
    if (std::any_of(incoming_.begin(), incoming_.end(), matches)) return true;
    auto stackedMatches = [&](const auto& entry) {
        const StackedInvoke& s = entry.second;
        return s.target.lock().get() == &c && s.epoch == c.invokeEpoch_ && (method.empty() || s.method->name == method);
    };
    if (std::any_of(incomingStacked_.begin(), incomingStacked_.end(), stackedMatches)) return true;
    if (std::any_of(stacked_.begin(), stacked_.end(), stackedMatches)) return true;
    // The heap has no iteration; copy only for this rare query.
    auto copy = invokes_;
    while (!copy.empty()) {
        if (matches(copy.top())) return true;
        copy.pop();
    }
    return false;
}

void World::runInvokes() {
    // Calls scheduled during this frame wait for a later one.
    std::vector<Invoke> fresh;
    fresh.swap(incoming_);
    for (auto& i : fresh) invokes_.push(std::move(i));
    auto freshStacked = std::move(incomingStacked_);
    incomingStacked_.clear();
    for (auto& [due, call] : freshStacked) addStacked(due, std::move(call));
    const double now = clock_.time_;
    again_.clear();
    againStacked_.clear();
    for (;;) {
        const bool regularDue = !invokes_.empty() && invokes_.top().due <= now + kDueTolerance;
        const bool stackedDue = !stacked_.empty() && stacked_.begin()->first <= now + kDueTolerance;
        if (!regularDue && !stackedDue) break;
        if (stackedDue) {
            const auto& top = *stacked_.begin();
            // Stacks and single calls run in the order of their due times, as single calls do.
            if (!regularDue || top.first < invokes_.top().due || (top.first == invokes_.top().due && top.second.seq < invokes_.top().seq)) {
                runStacked(now, againStacked_);
                continue;
            }
        }
        Invoke inv = invokes_.top();
        invokes_.pop();
        auto target = inv.target.lock();
        if (!target || target->removed() || inv.epoch != target->invokeEpoch_) continue;
        // A call to an object that is switched off is still made, as scripts expect; only removal drops it.
        if (!callDeferred(*target, *inv.method)) continue;
        if (inv.period > 0 && !target->removed() && inv.epoch == target->invokeEpoch_) {
            inv.due += inv.period;
            if (inv.due <= now) inv.due = now + inv.period; // never more than one call per frame
            again_.push_back(std::move(inv));
        }
    }
    for (auto& i : again_) invokes_.push(std::move(i));
    for (auto& [due, call] : againStacked_) addStacked(due, std::move(call));
    again_.clear();
    againStacked_.clear();
}

bool World::callDeferred(Component& target, const MethodInfo& method) {
    runningTarget_ = &target;
    runningMethod_ = &method;
    runningCancelled_ = false;
    guarded(target, method.name.c_str(), [&] { method.invoke(target, kNoArguments, kNoReferences); });
    runningTarget_ = nullptr;
    runningMethod_ = nullptr;
    // A call that cancelled itself by name is not put back.
    return !runningCancelled_;
}

// ---------------------------------------------------------------- routines

void World::startRoutine(Component& owner, Routine routine) {
    if (!routine.valid() || owner.removed_) return;
    const uint64_t id = nextRoutineId_++;
    Routine::Handle h = routine.release();
    h.promise().host = this;
    h.promise().rootId = id;
    routines_[id] = RoutineRecord{h, owner.weak_from_this()};
    owner.routines_.push_back(id);
    resumeRoutine(id, h);
}

void World::resumeAfter(uint64_t rootId, std::coroutine_handle<> h, double seconds, bool realtime) {
    if (realtime) incomingRealtime_.push_back(Resume{clock_.unscaledTime_ + seconds, invokeSeq_++, rootId, h});
    else incomingResumes_.push_back(Resume{clock_.time_ + seconds, invokeSeq_++, rootId, h});
}

void World::resumeRoutine(uint64_t rootId, std::coroutine_handle<> h) {
    auto it = routines_.find(rootId);
    if (it == routines_.end()) return;
    auto owner = it->second.owner.lock();
    if (!owner || owner->removed_) { endRoutine(rootId); return; }
    h.resume();
    it = routines_.find(rootId);
    if (it == routines_.end()) return; // stopped from inside
    Routine::Handle root = it->second.root;
    if (root.done()) {
        if (root.promise().error) {
            try {
                std::rethrow_exception(root.promise().error);
            } catch (const std::exception& e) {
                log_.write("Exception in routine of " + owner->type().name + " on \"" + owner->object().name() + "\": " + e.what());
            } catch (...) {
                log_.write("Exception in routine of " + owner->type().name);
            }
        }
        endRoutine(rootId);
    }
}

void World::endRoutine(uint64_t rootId) {
    auto it = routines_.find(rootId);
    if (it == routines_.end()) return;
    Routine::Handle root = it->second.root;
    if (auto owner = it->second.owner.lock()) std::erase(owner->routines_, rootId);
    routines_.erase(it);
    root.destroy();
}

void World::stopRoutines(Component& owner) {
    std::vector<uint64_t> ids;
    ids.swap(owner.routines_);
    for (uint64_t id : ids) {
        auto it = routines_.find(id);
        if (it == routines_.end()) continue;
        Routine::Handle root = it->second.root;
        routines_.erase(it);
        root.destroy();
    }
}

void World::runResumes(std::priority_queue<Resume, std::vector<Resume>, std::greater<>>& queue, double now) {
    auto& incoming = (&queue == &resumes_) ? incomingResumes_ : incomingRealtime_;
    std::vector<Resume> fresh;
    fresh.swap(incoming);
    for (auto& r : fresh) queue.push(r);
    while (!queue.empty() && queue.top().due <= now + 1e-9) {
        Resume r = queue.top();
        queue.pop();
        resumeRoutine(r.rootId, r.handle);
    }
}

} // namespace engine
