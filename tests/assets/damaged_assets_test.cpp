// The game's own asset files damaged the ways files get damaged: each kind is either refused
// with a message naming the file, the object and the field, or loads as a documented default
// (docs/SCENE_FORMAT.md, "Limits and damaged files"). Nothing passes silently.
#include "game/profile/profile_keys.h"
#include "scene_world.h"
#include "tests/support/temp_dir.h"
#include "platform/engine/reflect.h"

#include <fstream>
#include <functional>
#include <iterator>
#include <optional>

namespace scenes_testing {
namespace {

std::string readText(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces the first `from` in the text, which must be there.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    if (at == std::string::npos) throw std::runtime_error("the asset no longer holds " + from);
    return text.replace(at, from.size(), to);
}

struct Damage {
    const char* what;
    const char* file; // below assets/
    std::function<std::optional<std::string>(const std::string&)> change; // nothing: the file is removed
    const char* scene;                  // loaded after the damage
    std::vector<std::string> expected; // fragments of the error; empty: a documented default, no error
    std::string logged = "";           // a documented default: what the log says instead
    std::function<void(engine::World&)> prepare = nullptr;
};

struct Outcome {
    std::unique_ptr<engine::World> world;
    std::string error; // the scene refused, or data a script met broken while starting it
};

Outcome play(const Damage& d, const std::filesystem::path& assets) {
    runtime::GameOptions options;
    options.assetsDir = assets;
    Outcome o{runtime::createGameWorld(options), {}};
    if (d.prepare) d.prepare(*o.world);
    o.world->loadSceneNow(d.scene);
    o.world->frames(3, 1.0 / 60);
    o.error = o.world->lastSceneError() + o.world->takeDataError();
    return o;
}

TEST(DamagedAssets, EachKindIsRefusedNamingFileObjectAndFieldOrLoadsAsItsDefault) {
    const std::string deep = std::string(10000, '[') + std::string(10000, ']');
    const std::vector<Damage> damages = {
        {"a car template cut off in the middle", "templates/Car0.json", [](const std::string& t) { return t.substr(0, t.size() / 2); },
         "FreeCityMode1", {"templates/Car0.json: bad JSON", "SpawnCarManager.onStart"}},
        {"the player's car template emptied", "templates/Car0.json", [](const std::string&) { return std::string(); },
         "FreeCityMode1", {"templates/Car0.json: bad JSON"}},
        {"the player's car template removed", "templates/Car0.json", [](const std::string&) { return std::nullopt; },
         "FreeCityMode1", {"SpawnCarManager.onStart", "no car template \"Car0\" for the player"}},
        {"a byte-order mark before the garage", "scenes/Garage_Scene.json", [](const std::string& t) { return "\xEF\xBB\xBF" + t; },
         "Garage_Scene", {"scenes/Garage_Scene.json: starts with a byte-order mark"}},
        {"nesting 10,000 deep in a car's body", "templates/Bodies/Car14.json",
         [&](const std::string& t) { return replaced(t, "\"mass\": {\"data\": \"cars/CarMasses[14]\"}", "\"mass\": " + deep); }, "Garage_Scene",
         {"templates/Bodies/Car14.json: nested deeper than 64 levels at overrides.car.components.CarSetup.fields.mass"}},
        {"nesting 10,000 deep in a look table", "data/looks.json",
         [&](const std::string& t) { return replaced(t, "\"SmokeColors\": [", "\"SmokeColors\": [" + deep + ","); }, "Garage_Scene",
         {"data/looks.json: nested deeper than 64 levels at values.SmokeColors[0]"}},
        {"an object where a number belongs in the car table", "data/cars.json",
         [](const std::string& t) { return replaced(t, "\"CarMasses\": [1100", "\"CarMasses\": [{\"kg\": 1100}"); }, "FreeCityMode1",
         {"templates/Car0.json: object \"car\" (\"Car0\")", "CarSetup.mass: expected a number, got {\"kg\":1100}"}},
        {"a string where a number belongs in the car table", "data/cars.json",
         [](const std::string& t) { return replaced(t, "\"CarPowers\": [85", "\"CarPowers\": [\"85\""); }, "FreeCityMode1",
         {"templates/Car0.json: object \"car\" (\"Car0\")", "CarSetup.power: expected a number"}},
        {"a misspelt field", "templates/Car0.json",
         [](const std::string& t) { return replaced(t, "\"topSpeed\"", "\"topSped\""); }, "FreeCityMode1",
         {"templates/Car0.json", "CarSetup has no field \"topSped\""}},
        // Documented defaults: a component keeps its script's own values for fields no file
        // writes (overrides rely on this), and a look table shorter than an index the profile
        // holds leaves that part as it is, with a line in the log.
        {"a component's fields deleted", "templates/Car0.json",
         [](const std::string& t) { return replaced(t, "\"CarController\": {\"fields\": {\"registerAsPlayerVehicle\": true}}", "\"CarController\": {}"); },
         "FreeCityMode1", {}},
        {"an entry removed from a look table", "data/looks.json",
         [](const std::string& t) {
             auto j = engine::Json::parse(t);
             j["values"]["BodyTextures"].erase(35);
             return j.dump();
         },
         "Garage_Scene", {}, "UIScripts.Carbodytexture has no entry 35 (it holds 35)",
         [](engine::World& w) { w.prefs().setInt(game::keys::araba(0), 35); }},
    };
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.what);
        testsupport::TempDir dir("damaged");
        std::filesystem::copy(assetsDir(), dir.path(), std::filesystem::copy_options::recursive);
        const auto file = dir.path() / d.file;
        if (const std::optional<std::string> damaged = d.change(readText(file)))
            std::ofstream(file, std::ios::binary | std::ios::trunc) << *damaged;
        else
            std::filesystem::remove(file);
        const Outcome o = play(d, dir.path());
        if (d.expected.empty()) {
            EXPECT_EQ(o.error, "");
            EXPECT_EQ(o.world->sceneName(), d.scene);
            if (!d.logged.empty()) {
                EXPECT_TRUE(o.world->log().contains(d.logged));
            }
        }
        for (const std::string& fragment : d.expected)
            EXPECT_NE(o.error.find(fragment), std::string::npos) << "missing \"" << fragment << "\" in: " << o.error;
    }
}

} // namespace
} // namespace scenes_testing
