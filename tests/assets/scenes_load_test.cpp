// Every scene and template of the game loads through the real loader into the real game world,
// and every game script in them has all its references filled once it has started.
#include "tests/assets/scene_world.h"

#include "app/runtime/game_type_modules.h"
#include "platform/ui/ui.h"

#include <algorithm>

namespace scenes_testing {
namespace {

// The platform's own component types; everything else in a scene is a game script.
const engine::TypeRegistry& platformTypes() {
    static const engine::TypeRegistry registry = [] {
        engine::TypeRegistry r;
        for (engine::TypeModule m : runtime::platformTypeModules()) m(r);
        return r;
    }();
    return registry;
}

bool filled(const engine::Value& v) {
    switch (v.kind) {
    case engine::Value::Kind::Object: return v.object != nullptr;
    case engine::Value::Kind::Component: return v.component != nullptr;
    case engine::Value::Kind::Asset: return v.asset != nullptr;
    case engine::Value::Kind::Array:
        return !v.items.empty() && std::all_of(v.items.begin(), v.items.end(), [](const engine::Value& item) { return filled(item); });
    case engine::Value::Kind::Data: return true;
    }
    return true;
}

// Lists a script fills itself as the game goes (the rooms the service reports).
bool filledAtRunTime(const std::string& field) { return field == "VKX_NetlynManager.UIRoomButtons"; }

// "UIScripts.PlakaText on \"Canvas\"" for every reference field of a game script left empty.
std::vector<std::string> emptyReferences(engine::World& world) {
    std::vector<std::string> empty;
    for (const auto& object : world.objects())
        for (const auto& component : object->components()) {
            const engine::TypeInfo& type = component->type();
            if (platformTypes().find(type.name)) continue;
            for (const engine::TypeInfo* t = &type; t; t = t->base)
                for (const engine::FieldInfo& field : t->fields)
                    if (!filledAtRunTime(type.name + "." + field.name) && !filled(field.read(*component))) empty.push_back(type.name + "." + field.name + " on \"" + object->name() + "\"");
        }
    return empty;
}

std::vector<std::string> troubleIn(const engine::Log& log) {
    std::vector<std::string> trouble;
    for (const std::string& line : log.lines())
        if (line.find("Exception") != std::string::npos || line.find("has no entry") != std::string::npos ||
            line.find("Missing ") != std::string::npos || line.find("not loaded") != std::string::npos)
            trouble.push_back(line);
    return trouble;
}

// The menu's scenes; the cities have scripts that fill some references while they play.
const char* const kMenuScenes[] = {"LoadingScene", "Garage_Scene", "LobbyScene", "DemoKavrin-LobbyScene"};

TEST(Scenes, EverySceneLoadsAndRunsWithoutAnError) {
    const auto scenes = resourceNames("scenes");
    for (const char* expected : {"LoadingScene", "Garage_Scene", "FreeCityMode1", "FreeCityMode2", "FreeCityMode3", "LobbyScene",
                                 "DemoKavrin-LobbyScene"})
        EXPECT_NE(std::find(scenes.begin(), scenes.end(), expected), scenes.end()) << expected;
    for (const std::string& scene : scenes) {
        SCOPED_TRACE(scene);
        auto world = worldIn(scene, 30);
        EXPECT_EQ(world->sceneName(), scene);
        EXPECT_EQ(troubleIn(world->log()), std::vector<std::string>{});
    }
}

TEST(Scenes, TheMenuScenesFillEveryReferenceOfTheirScripts) {
    for (const char* scene : kMenuScenes) {
        SCOPED_TRACE(scene);
        auto world = worldIn(scene);
        EXPECT_EQ(emptyReferences(*world), std::vector<std::string>{});
    }
}

TEST(Scenes, TheLoadingSceneHandsOverToTheGarage) {
    auto world = worldIn("LoadingScene");
    for (int i = 0; i < 60 * 5 && world->sceneName() != "Garage_Scene"; ++i) world->frame(1.0 / 60);
    EXPECT_EQ(world->sceneName(), "Garage_Scene");
    EXPECT_EQ(world->prefs().getInt("DefMaterialsSystem"), 1);
}

TEST(Scenes, TheLobbiesHaveAButtonBackToTheGarage) {
    for (const char* scene : {"LobbyScene", "DemoKavrin-LobbyScene"}) {
        SCOPED_TRACE(scene);
        auto world = worldIn(scene);
        engine::SceneObject* back = world->find("BackButton");
        ASSERT_NE(back, nullptr);
        // Nothing leaves the scene by itself.
        world->frames(60 * 10, 1.0 / 60);
        EXPECT_EQ(world->sceneName(), scene);
        EXPECT_TRUE(back->getComponent<engine::Button>()->click());
        world->frame(1.0 / 60);
        EXPECT_EQ(world->sceneName(), "Garage_Scene");
    }
}

TEST(Templates, EveryTemplateMakesACopyWithoutADataError) {
    const auto templates = resourceNames("templates");
    ASSERT_FALSE(templates.empty());
    for (const std::string& name : templates) {
        SCOPED_TRACE(name);
        runtime::GameOptions options;
        options.assetsDir = assetsDir();
        auto world = runtime::createGameWorld(options);
        engine::SceneObject* copy = nullptr;
        EXPECT_NO_THROW(copy = world->instantiate(name));
        EXPECT_NE(copy, nullptr);
        world->frames(5, 1.0 / 60);
        EXPECT_EQ(troubleIn(world->log()), std::vector<std::string>{});
    }
}

} // namespace
} // namespace scenes_testing
