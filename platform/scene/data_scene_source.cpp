/*
 * Serves scenes and templates by name from plans that are expanded and checked at first use and
 * then kept. Data errors therefore surface while the plan is made, before any object exists.
 * Building is a separate step that runs inside a batch and can be repeated from the same plan.
 */
#include "platform/scene/data_scene_source.h"

#include "platform/scene/plan_builder.h"
#include "platform/scene/plan_check.h"
#include "platform/scene/plan_expander.h"

namespace scene {

using engine::SceneObject;
using engine::World;

namespace {

// A checked plan cannot fail to build; should a value still not take, the game goes on and says so.
BuildErrorSink logTo(World& world) {
    return [&world](const std::string& message) { world.log().write("Scene data: " + message); };
}

// Closes the batch even if building throws (it should not), so the world's scripts still wake.
struct Batch {
    World& world;
    explicit Batch(World& w) : world(w) { world.beginBatch(); }
    ~Batch() { world.endBatch(); }
};

} // namespace

DataSceneSource::DataSceneSource(World& world, std::shared_ptr<DataFiles> files) : world_(world), files_(std::move(files)) {}

bool DataSceneSource::hasScene(const std::string& name) const {
    // The name is approved before it is joined into a path.
    return isResourceName(name) && files_->exists(scenePath(name));
}

std::shared_ptr<const ScenePlan> DataSceneSource::scenePlan(const std::string& name) {
    if (auto it = scenes_.find(name); it != scenes_.end()) return it->second;
    if (!hasScene(name)) throw engine::DataError("no scene \"" + name + "\" (" + scenePath(name) + ")");
    auto plan = std::make_shared<const ScenePlan>(expandScene(*files_, world_.registry(), name));
    // Checked before it is stored: if this throws, nothing is kept and the next request expands
    // the scene again.
    checkPlan(*plan, world_);
    scenes_.emplace(name, plan);
    return plan;
}

std::shared_ptr<const ScenePlan> DataSceneSource::templatePlan(const std::string& name) {
    if (auto it = templates_.find(name); it != templates_.end()) return it->second;
    auto plan = std::make_shared<const ScenePlan>(expandTemplate(*files_, world_.registry(), name));
    checkPlan(*plan, world_);
    templates_.emplace(name, plan);
    return plan;
}

// The plan is made now, but objects appear only when the returned function is called. That
// function shares ownership of the plan and builds into the world it is given.
std::function<void(World&)> DataSceneSource::prepareScene(const std::string& name) {
    auto plan = scenePlan(name);
    return [plan](World& world) {
        Batch batch(world);
        buildPlan(world, world.assets(), *plan, nullptr, nullptr, logTo(world));
    };
}

SceneObject* DataSceneSource::instantiateTemplate(World& world, const std::string& name, SceneObject* parent) {
    if (!isResourceName(name) || !files_->exists(templatePath(name))) return nullptr;
    auto plan = templatePlan(name);
    // Only the last segment is used: "Vehicles/Car3" gives "Car3(Clone)". Without a slash, rfind
    // returns npos, and adding 1 wraps to 0, which takes the whole name.
    const std::string cloneName = name.substr(name.rfind('/') + 1) + "(Clone)";
    Batch batch(world);
    // The result has the order of the plan's objects, so the plan's root index picks the new root.
    return buildPlan(world, world.assets(), *plan, parent, &cloneName, logTo(world))[size_t(plan->root)];
}

} // namespace scene
