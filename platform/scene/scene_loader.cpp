/*
 * Creates one DataFiles and gives it to both the material generator and the scene source, so the
 * two read through the same object.
 */
#include "platform/scene/scene_loader.h"

#include "platform/scene/data_materials.h"
#include "platform/scene/data_scene_source.h"

namespace scene {

void installSceneLoader(engine::World& world, std::filesystem::path assetsDir) {
    auto files = std::make_shared<DataFiles>(std::move(assetsDir));
    world.assets().addGenerator<engine::Material>(dataMaterialGenerator(files));
    world.setSceneSource(std::make_unique<DataSceneSource>(world, files));
}

} // namespace scene
