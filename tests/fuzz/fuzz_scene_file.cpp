// Bytes as a scene file and as a template beside a small template and look table, loaded and
// instantiated by a world through the real scene loader: every refusal must be a data error,
// never a crash or a half-built scene.
#include "platform/engine/engine.h"
#include "platform/scene/scene_loader.h"
#include "platform/render/render.h"
#include "platform/ui/ui.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

const std::filesystem::path& assets() {
    static const std::filesystem::path dir = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "carcity-fuzz-scene-XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        const std::filesystem::path d = pattern;
        std::filesystem::create_directories(d / "scenes");
        std::filesystem::create_directories(d / "templates");
        std::filesystem::create_directories(d / "data");
        std::ofstream(d / "templates/Box.json") << R"({"format": 1, "objects": [{"id": "box", "components": [{"type": "MeshFilter"}, {"type": "Light"}],
            "children": [{"id": "lid", "components": [{"type": "MeshRenderer", "fields": {"sharedMaterials": ["Paint"]}}]}]}]})";
        std::ofstream(d / "templates/Crate.json") << R"({"format": 1, "base": "Box", "overrides": {"lid": {"name": "Lid"}}})";
        std::ofstream(d / "data/looks.json") << R"({"format": 1, "materials": {"Paint": {"color": [1, 0, 0, 1]}},
            "values": {"Tips": ["a", "b"], "Speeds": [1, 2, 3]}})";
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(assets(), ignored);
        });
        return d;
    }();
    return dir;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The same bytes as a scene and as a template, which the scene may use or build on.
    for (const char* file : {"scenes/Fuzz.json", "templates/Fuzz.json"})
        std::ofstream(assets() / file, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data), std::streamsize(size));
    engine::WorldConfig config;
    config.modules = {engine::registerRenderTypes, engine::registerUiTypes};
    engine::World world(std::move(config));
    scene::installSceneLoader(world, assets());
    world.addSceneBuilder("Before", [](engine::World& w) { w.createObject("Keeper"); });
    world.loadSceneNow("Before");
    world.loadSceneNow("Fuzz");
    // A refused scene leaves the one before it whole.
    if (!world.lastSceneError().empty() && (world.sceneName() != "Before" || world.objects().size() != 1)) std::abort();
    if (world.lastSceneError().empty()) world.frames(2, 1.0 / 60);
    for (const char* name : {"Crate", "Fuzz"}) {
        try {
            (void)world.instantiate(name);
        } catch (const engine::DataError&) {
        }
    }
    return 0;
}
