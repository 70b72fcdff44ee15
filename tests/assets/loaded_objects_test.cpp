// Every scene and car template loads to exactly the objects, fields and values recorded in
// tests/assets/loaded/: the scene files can be reorganised (shared templates, overrides) without
// a player seeing any difference. Run with CARCITY_RECORD_LOADED=1 to record anew after a change
// that is meant to show.
#include "tests/assets/scene_world.h"
#include "platform/engine/reflect.h"
#include "platform/render/mesh_renderer.h"

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace scenes_testing {
namespace {

using Json = nlohmann::json;

// Joins the names from the root down, so a button in a panel reads "Canvas/Panel/Button". Null
// gives an empty string. Siblings of the same name get the same path.
std::string pathOf(const engine::SceneObject* o) {
    if (!o) return "";
    return o->parent() ? pathOf(o->parent()) + "/" + o->name() : o->name();
}

// Turns a field value into JSON that is the same in each run: references become paths or names,
// never pointers, and an empty reference becomes JSON null. Arrays recurse, so references inside
// them are treated alike.
Json describe(const engine::Value& v) {
    switch (v.kind) {
    case engine::Value::Kind::Data: return v.data;
    case engine::Value::Kind::Object: return v.object ? Json(pathOf(v.object)) : Json();
    case engine::Value::Kind::Component:
        return v.component ? Json{{"component", v.component->type().name}, {"on", pathOf(&v.component->object())}} : Json();
    case engine::Value::Kind::Asset: return v.asset ? Json(v.asset->name()) : Json();
    case engine::Value::Kind::Array: {
        Json items = Json::array();
        for (const auto& item : v.items) items.push_back(describe(item));
        return items;
    }
    }
    return {};
}

Json vec(const engine::Vec3& v) { return {v.x, v.y, v.z}; }

// One line per object, in hierarchy order, so a difference reads as a diff of two files.
void describeTree(const engine::SceneObject& o, std::vector<std::string>& lines) {
    // Json objects keep their keys sorted, so the order written here does not affect the recorded
    // line.
    Json j{{"path", pathOf(&o)}, {"tag", o.tag()}, {"layer", o.layer()}, {"active", o.activeSelf()},
           {"position", vec(o.localPosition())}, {"rotation", vec(o.localEulerAngles())}, {"scale", vec(o.localScale())}};
    Json components = Json::array();
    for (const auto& c : o.components()) {
        Json fields = Json::object();
        // Walks from the component's own type up to its bases. The first field of a name wins, so
        // a derived type's field hides a base field of the same name.
        for (const engine::TypeInfo* t = &c->type(); t; t = t->base)
            for (const engine::FieldInfo& f : t->fields)
                if (!fields.contains(f.name)) fields[f.name] = describe(f.read(*c));
        // A sorted renderer's order is its material's engine-wide id, which depends on what the
        // process loaded before; record which material it names instead.
        if (const auto* r = dynamic_cast<const engine::Renderer*>(c.get()); r && r->sortingOrder != 0) {
            // With sortingOrder 812 and a shared material "Glass" whose id is 812, the record says
            // "id of Glass"; any other non-zero order stays a number.
            const auto shared = r->sharedMaterial();
            fields["sortingOrder"] = shared && shared->instanceId() == r->sortingOrder
                ? Json("id of " + shared->name()) : Json(r->sortingOrder);
        }
        components.push_back({{"type", c->type().name}, {"enabled", c->enabled()}, {"fields", fields}});
    }
    j["components"] = components;
    // dump() without an indent escapes line breaks inside strings, which keeps each object on one
    // line.
    lines.push_back(j.dump());
    for (const auto* child : o.children()) describeTree(*child, lines);
}

std::string describeWorld(const engine::World& world) {
    std::vector<std::string> lines;
    // Starts at the roots only; describeTree reaches the children itself, and they would otherwise
    // be listed twice.
    for (const auto& o : world.objects())
        if (!o->parent() && !o->removed()) describeTree(*o, lines);
    std::string out;
    for (const auto& line : lines) out += line + "\n";
    return out;
}

// Runs no frames after the load, unlike worldIn, so what scripts change frame by frame stays out
// of the record.
std::unique_ptr<engine::World> loadedWorld(const std::string& scene) {
    runtime::GameOptions options;
    options.assetsDir = assetsDir();
    auto world = runtime::createGameWorld(options);
    world->loadSceneNow(scene);
    EXPECT_EQ(world->lastSceneError(), "") << scene;
    return world;
}

// Flattens the name into one folder: "templates/CarModels/Car3" becomes
// "templates_CarModels_Car3.jsonl".
std::filesystem::path recordFile(const std::string& name) {
    std::string file = name;
    std::replace(file.begin(), file.end(), '/', '_');
    return std::filesystem::path(CARCITY_LOADED_DIR) / (file + ".jsonl");
}

void expectRecorded(const std::string& name, const std::string& loaded) {
    const auto file = recordFile(name);
    // Being set is enough, whatever the value; such a run writes the files and compares nothing.
    if (std::getenv("CARCITY_RECORD_LOADED")) {
        std::ofstream(file, std::ios::binary) << loaded;
        return;
    }
    std::ifstream in(file, std::ios::binary);
    // A failed ASSERT leaves only this function, so the calling loop still goes on to the next
    // scene or template.
    ASSERT_TRUE(in) << "no record " << file << " (record with CARCITY_RECORD_LOADED=1)";
    std::stringstream recorded;
    recorded << in.rdbuf();
    std::istringstream want(recorded.str()), got(loaded);
    std::string w, g;
    for (int line = 1;; ++line) {
        const bool moreWanted = bool(std::getline(want, w)), moreGot = bool(std::getline(got, g));
        if (!moreWanted && !moreGot) break;
        ASSERT_EQ(moreGot ? g : "(end)", moreWanted ? w : "(end)") << name << ", line " << line;
    }
}

TEST(LoadedObjects, EverySceneLoadsToWhatIsRecorded) {
    for (const std::string& scene : resourceNames("scenes")) {
        SCOPED_TRACE(scene);
        expectRecorded(scene, describeWorld(*loadedWorld(scene)));
    }
}

TEST(LoadedObjects, EveryCarTemplateCopiesToWhatIsRecorded) {
    for (const std::string& name : resourceNames("templates")) {
        if (name.rfind("Car", 0) != 0 && name.rfind("CarModels/", 0) != 0) continue;
        SCOPED_TRACE(name);
        // A fresh world for each template keeps one copy from affecting the next.
        auto world = loadedWorld("LoadingScene");
        engine::SceneObject* copy = world->instantiate(name);
        ASSERT_NE(copy, nullptr);
        std::vector<std::string> lines;
        describeTree(*copy, lines);
        std::string loaded;
        for (const auto& line : lines) loaded += line + "\n";
        expectRecorded("templates/" + name, loaded);
    }
}

} // namespace
} // namespace scenes_testing
