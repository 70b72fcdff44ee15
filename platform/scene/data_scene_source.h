#pragma once
// The world's SceneSource for data files. Each scene or template is read, expanded and checked
// once; later loads and copies only build the kept plan.
#include "platform/scene/data_files.h"
#include "platform/scene/scene_plan.h"
#include "platform/engine/world.h"

#include <memory>
#include <unordered_map>

namespace scene {

class DataSceneSource : public engine::SceneSource {
public:
    DataSceneSource(engine::World& world, std::shared_ptr<DataFiles> files);

    bool hasScene(const std::string& name) const override;
    std::function<void(engine::World&)> prepareScene(const std::string& name) override;
    engine::SceneObject* instantiateTemplate(engine::World& world, const std::string& name, engine::SceneObject* parent) override;

private:
    std::shared_ptr<const ScenePlan> scenePlan(const std::string& name);
    std::shared_ptr<const ScenePlan> templatePlan(const std::string& name);

    engine::World& world_;
    std::shared_ptr<DataFiles> files_;
    std::unordered_map<std::string, std::shared_ptr<const ScenePlan>> scenes_, templates_;
};

} // namespace scene
