#pragma once
// Building the running game: a World with every component type registered, the content
// generators, physics and the scene loader installed, and the ProfileStore opened.
#include "platform/engine/world.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string_view>

namespace runtime {

// The scene every launch of the game starts at.
inline constexpr std::string_view kFirstScene = "LoadingScene";

struct GameOptions {
    // The profile file; unset: a memory store that ends with the world.
    std::optional<std::filesystem::path> profilePath;
    uint64_t seed = 1;
    // Scenes, templates and data tables; empty: defaultAssetsDir().
    std::filesystem::path assetsDir;
    // Runs on each world a session launches, before its first scene loads (a replay's recorder
    // and its starting profile).
    std::function<void(engine::World&)> prepare;
};

// The game could not be set up (a missing assets folder, a first scene that does not load).
class GameStartError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// $CARCITY_ASSETS when set, else an installed game's PREFIX/share/carcity/assets, else the
// source tree's assets/ folder known at build time.
std::filesystem::path defaultAssetsDir();

// A new world, not yet in any scene. A ProfileStore notice (a broken file set aside) goes to
// stderr and the world's log. Throws GameStartError when the assets folder does not exist.
std::unique_ptr<engine::World> createGameWorld(const GameOptions& options);

} // namespace runtime
