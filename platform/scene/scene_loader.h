#pragma once
// Scenes and templates from data files: <assetsDir>/scenes/<Name>.json,
// <assetsDir>/templates/<resource name>.json and shared tables in <assetsDir>/data/. The format
// is described in docs/SCENE_FORMAT.md.
#include "platform/engine/world.h"

#include <filesystem>

namespace scene {

// Makes `world` load its scenes and templates from `assetsDir`, and adds the materials defined
// in data/ to its AssetLibrary.
void installSceneLoader(engine::World& world, std::filesystem::path assetsDir);

} // namespace scene
