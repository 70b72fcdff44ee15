/*
 * Turns a GameOptions into a world ready for its first scene. The assets folder is settled first,
 * because both the config and the scene loader use it. The config, store included, must be
 * complete before the World takes it by move; generators, physics and the loader are then
 * installed on the finished world.
 */
#include "app/runtime/game_world.h"

#include "platform/physics/physics.h"
#include "platform/render/content_generators.h"
#include "app/runtime/game_type_modules.h"
#include "app/runtime/install_layout.h"
#include "game/dressing/network_seam.h"
#include "platform/network/network_service.h"
#include "platform/network/network_view.h"
#include "platform/scene/scene_loader.h"
#include "platform/store/profile_store.h"

#include <cstdlib>
#include <iostream>

namespace runtime {

std::filesystem::path defaultAssetsDir() {
    // An empty variable counts as unset; any other value wins unchecked, so a wrong one surfaces
    // as createGameWorld's GameStartError.
    if (const char* env = std::getenv("CARCITY_ASSETS"); env && *env) return env;
    if (const auto installed = installedDataDir(); installed && std::filesystem::is_directory(*installed / "assets"))
        return *installed / "assets";
    return CARCITY_DEFAULT_ASSETS_DIR;
}

std::unique_ptr<engine::World> createGameWorld(const GameOptions& options) {
    const std::filesystem::path assets = options.assetsDir.empty() ? defaultAssetsDir() : options.assetsDir;
    // With the error code, a folder that cannot be examined also ends in GameStartError, not a
    // filesystem_error.
    std::error_code ec;
    if (!std::filesystem::is_directory(assets, ec))
        throw GameStartError("the assets folder " + assets.string() + " does not exist");

    engine::WorldConfig config;
    config.modules = gameTypeModules();
    config.seed = options.seed;
    config.assetsDir = assets;
    // Held until the world exists, since its log is one of the two places the notice goes.
    std::string notice;
    if (options.profilePath) {
        store::OpenResult opened = store::openProfileStore(*options.profilePath);
        config.store = std::move(opened.store);
        notice = std::move(opened.notice);
    } else {
        config.store = store::makeMemoryStore();
    }

    auto world = std::make_unique<engine::World>(std::move(config));
    engine::installContentGenerators(world->assets());
    engine::installPhysics(*world);
    // Last: the loader adds data materials, which may name generated textures.
    scene::installSceneLoader(*world, assets);
    // Outside a room every object is the local player's; in one, its networked view says whose.
    world->service<game::NetworkSeam>().isMine = [w = world.get()](const engine::SceneObject& object) {
        // An object without a NetworkView stays the local player's even in a room.
        const auto* view = object.getComponent<network::NetworkView>();
        return !view || !network::netOf(*w).inRoom() || view->isMine();
    };
    if (!notice.empty()) {
        std::cerr << "carcity: " << notice << std::endl;
        world->log().write(notice);
    }
    return world;
}

} // namespace runtime
