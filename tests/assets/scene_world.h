#pragma once
// The game's world on its real assets folder, and what the scene tests look for in it.
#include "app/runtime/game_world.h"
#include "platform/network/network_service.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace scenes_testing {

inline std::filesystem::path assetsDir() { return CARCITY_ASSETS_DIR; }

// A fresh game world (memory profile) with `scene` loaded and started; fails the test on a data error.
// A room server of the test's own on a free port: the lobby scenes connect as they start, and
// must not meet whatever else on this machine serves the default port.
inline network::ServerThread& privateServerThread() {
    static network::ServerThread server{[] {
        network::ServerOptions o;
        o.port = 0;
        o.logLevel = 0;
        o.refuseWhenBusy = false; // a busy test machine is not the server's load
        return o;
    }()};
    return server;
}
inline const network::ServerAddress& privateServer() {
    static const network::ServerAddress address{"127.0.0.1", privateServerThread().port()};
    return address;
}
inline const network::Key& privateServerKey() { return privateServerThread().publicKey(); }

inline std::unique_ptr<engine::World> worldIn(const std::string& scene, int frames = 2) {
    runtime::GameOptions options;
    options.assetsDir = assetsDir();
    auto world = runtime::createGameWorld(options);
    network::netOf(*world).settings().override_ = privateServer();
    network::netOf(*world).settings().serverKey = privateServerKey();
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
