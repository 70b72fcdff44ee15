// Bytes as a scene file and as a template, beside the game's own assets, loaded and
// instantiated by the game's world through the real scene loader and the game's component
// types: every refusal must be a data error, never a crash or a half-built scene.
#include "app/runtime/game_world.h"
#include "tests/fuzz/scratch_folder.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// A copy of the game's assets, so the input can use and build on its templates and tables.
const std::filesystem::path& assets() {
    static const fuzzsupport::ScratchFolder dir("scene");
    static const bool copied = [] {
        std::filesystem::copy(CARCITY_ASSETS_DIR, dir.path(), std::filesystem::copy_options::recursive);
        return true;
    }();
    (void)copied;
    return dir.path();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    for (const char* file : {"scenes/Fuzz.json", "templates/Fuzz.json"})
        std::ofstream(assets() / file, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data), std::streamsize(size));
    runtime::GameOptions options;
    options.assetsDir = assets();
    auto world = runtime::createGameWorld(options);
    world->addSceneBuilder("Before", [](engine::World& w) { w.createObject("Keeper"); });
    world->loadSceneNow("Before");
    world->loadSceneNow("Fuzz");
    // A refused scene leaves the one before it whole.
    if (!world->lastSceneError().empty() && (world->sceneName() != "Before" || world->objects().size() != 1)) std::abort();
    if (world->lastSceneError().empty()) world->frames(2, 1.0 / 60);
    try {
        (void)world->instantiate("Fuzz");
    } catch (const engine::DataError&) {
    }
    world->frames(1, 1.0 / 60);
    return 0;
}
