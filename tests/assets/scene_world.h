#pragma once
// The game's world on its real assets folder, and what the scene tests look for in it.
#include "app/runtime/game_world.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace scenes_testing {

inline std::filesystem::path assetsDir() { return CARCITY_ASSETS_DIR; }

// A fresh game world (memory profile) with `scene` loaded and started; fails the test on a data error.
inline std::unique_ptr<engine::World> worldIn(const std::string& scene, int frames = 2) {
    runtime::GameOptions options;
    options.assetsDir = assetsDir();
    auto world = runtime::createGameWorld(options);
    world->loadSceneNow(scene);
    EXPECT_EQ(world->lastSceneError(), "") << scene;
    world->frames(frames, 1.0 / 60);
    return world;
}

// Names of the files under `folder` of the assets, without ".json": "Garage_Scene", "CarModels/Car3".
inline std::vector<std::string> resourceNames(const std::string& folder) {
    std::vector<std::string> names;
    const auto root = assetsDir() / folder;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
        if (entry.is_regular_file() && entry.path().extension() == ".json")
            names.push_back(std::filesystem::relative(entry.path(), root).replace_extension().generic_string());
    std::sort(names.begin(), names.end());
    return names;
}

template <class T> T& only(engine::World& world) {
    auto all = world.findComponents<T>();
    if (all.size() != 1) throw std::runtime_error("expected one component of the type, found " + std::to_string(all.size()));
    return *all.front();
}

} // namespace scenes_testing
