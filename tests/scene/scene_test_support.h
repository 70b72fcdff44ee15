/*
 * Supplies the world that the scene and template tests run in. A test writes its JSON into a
 * TempAssets folder and passes that to makeWorld, which registers the component types, adds the
 * asset generators and then installs the scene loader on the folder. The bind functions connect
 * names in the JSON to C++ members, so renaming a bound string breaks the test scenes that use it.
 * Tests then read the loaded components through componentOf.
 */
#pragma once
// Component types with scene-set fields of every kind the game's scenes fill, a widget with
// events, a menu script with bindable methods, and a throw-away assets folder.
#include "tests/support/temp_dir.h"
#include "platform/engine/binding_codec.h"
#include "platform/engine/engine.h"
#include "platform/scene/scene_loader.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

namespace scene_testing {

using namespace engine;

struct Gauge : Component {
    float speed = 0;
    int count = 0;
    bool flag = false;
    std::string label;
    Vec3 offset{0};
    Color tint = Color::white();
    std::vector<float> weights;
    std::vector<std::string> tips;
    std::vector<Color> colors;
    Ref<SceneObject> target;
    std::vector<Ref<SceneObject>> targets;
    Ref<Gauge> partner;
    std::shared_ptr<Texture> texture;
    std::vector<std::shared_ptr<Texture>> textures;
    std::shared_ptr<Material> material;
    std::string spawns; // a template name
    // Starts at -1 rather than speed's default of 0, so a test can tell "onCreate never ran" from
    // "onCreate ran before the fields were set".
    float speedAtCreate = -1;
    Vec3 positionAtCreate{-1};

    void onCreate() override {
        speedAtCreate = speed;
        positionAtCreate = object().position();
    }
    // These names are the keys allowed under "fields" in the test scenes. speedAtCreate and
    // positionAtCreate are left unbound because onCreate fills them.
    static void bind(TypeBuilder<Gauge>& t) {
        t.field("speed", &Gauge::speed).field("count", &Gauge::count).field("flag", &Gauge::flag)
         .field("label", &Gauge::label).field("offset", &Gauge::offset).field("tint", &Gauge::tint)
         .field("weights", &Gauge::weights).field("tips", &Gauge::tips).field("colors", &Gauge::colors)
         .field("target", &Gauge::target).field("targets", &Gauge::targets).field("partner", &Gauge::partner)
         .field("texture", &Gauge::texture).field("textures", &Gauge::textures)
         .field("material", &Gauge::material).field("spawns", &Gauge::spawns);
    }
};

// A button or slider: what it calls lives in the scene.
struct Clicker : Component {
    Event onClick;
    Event onValueChanged;
    static void bind(TypeBuilder<Clicker>& t) { t.field("onClick", &Clicker::onClick).field("onValueChanged", &Clicker::onValueChanged); }
};

// Records every call with its argument.
struct Menu : Component {
    std::vector<std::string> calls;
    void OpenSceene(std::string name) { calls.push_back("OpenSceene " + name); }
    // An empty reference is recorded as "null" instead of being dereferenced, so a call with no
    // object still leaves an entry; Play does the same for clips.
    void Show(Ref<SceneObject> o) { calls.push_back("Show " + (o ? o->name() : std::string("null"))); }
    void Play(std::shared_ptr<AudioClip> clip) { calls.push_back("Play " + (clip ? clip->name() : std::string("null"))); }
    // std::to_string prints a float with six decimals, so 0.5 is recorded as "SetVolume 0.500000".
    void SetVolume(float v) { calls.push_back("SetVolume " + std::to_string(v)); }
    void Buy(int index) { calls.push_back("Buy " + std::to_string(index)); }
    void Reset() { calls.push_back("Reset"); }
    // The one bound method with two parameters; it leaves calls untouched.
    void Pair(int, int) {}
    static void bind(TypeBuilder<Menu>& t) {
        t.method("OpenSceene", &Menu::OpenSceene).method("Show", &Menu::Show).method("Play", &Menu::Play)
         .method("SetVolume", &Menu::SetVolume).method("Buy", &Menu::Buy).method("Reset", &Menu::Reset).method("Pair", &Menu::Pair);
    }
};

inline void registerSceneTestTypes(TypeRegistry& r) {
    registerType<Gauge>(r, "Gauge");
    registerType<Clicker>(r, "Clicker");
    registerType<Menu>(r, "Menu");
}

// Stand-ins for the content generators: "color/<anything>" textures and "tone/<anything>" clips.
inline void addTestGenerators(AssetLibrary& assets) {
    assets.addGenerator<Texture>([](const std::string& name, AssetLibrary&) -> std::shared_ptr<Texture> {
        // rfind with position 0 can only match at the start, so this is a prefix test. Returning
        // null means this generator makes nothing for the name.
        if (name.rfind("color/", 0) != 0) return nullptr;
        auto t = std::make_shared<Texture>(name);
        t->width = t->height = 1;
        // Each texture is one opaque white pixel whatever its name says, so tests must tell
        // textures apart by name or address, not by pixels.
        t->rgba = {255, 255, 255, 255};
        return t;
    });
    assets.addGenerator<AudioClip>([](const std::string& name, AssetLibrary&) -> std::shared_ptr<AudioClip> {
        return name.rfind("tone/", 0) == 0 ? std::make_shared<AudioClip>(name) : nullptr;
    });
}

// A fresh assets folder per test, removed afterwards.
class TempAssets : public testsupport::TempDir {
public:
    TempAssets() : testsupport::TempDir("scene") {}
};

// A world with the test types, the generators and the loader reading `assets`.
inline std::unique_ptr<World> makeWorld(const TempAssets& assets) {
    WorldConfig config;
    // The type names have to be registered under the same strings that scenes write in "type",
    // such as "Gauge".
    config.modules = {registerSceneTestTypes};
    auto world = std::make_unique<World>(std::move(config));
    addTestGenerators(world->assets());
    scene::installSceneLoader(*world, assets.path());
    return world;
}

// Throws instead of returning null, so tests can use the result directly and GoogleTest reports a
// missing object or component as a failure. The reference points into the world and must not be
// used after its object is destroyed, for example by a reload.
template <class T> T& componentOf(World& world, std::string_view path) {
    SceneObject* o = world.find(path);
    if (!o) throw std::runtime_error("no object " + std::string(path));
    T* c = o->getComponent<T>();
    if (!c) throw std::runtime_error("no component on " + std::string(path));
    return *c;
}

} // namespace scene_testing
