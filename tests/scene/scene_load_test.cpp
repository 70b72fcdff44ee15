// A data scene turns into live objects: hierarchy by nesting and by parent id, transforms,
// every kind of field value, references (forwards, into template instances, to components),
// assets by name, shared data tables and materials, and template instances with overrides.
#include "scene_test_support.h"

#include <gtest/gtest.h>

using namespace scene_testing;

namespace {

// Loads one garage scene, built to use the loader's features together, and inspects the live
// objects that result. The fixture writes three files that lean on each other: the scene
// instantiates the car template, and both read lists from the looks table, which also holds a
// material. Each test then starts from a freshly loaded world and looks at one side of it:
// hierarchy, plain values, references, the template instance, or shared assets. The last test
// alters the running scene and reloads it.
constexpr const char* kLooks = R"({
  "format": 1,
  "materials": {
    "Car3Body": {"mainTexture": "color/red", "color": [0.5, 0.5, 1], "floats": {"_Metallic": 0.25, "_Glossiness": {"data": "looks/Shine[1]"}},
                 "colors": {"_EmissionColor": "#00ff00"}}
  },
  "values": {
    "BodyTextures": ["color/red", "color/blue", "color/gold"],
    "GlassColors": [[1, 0, 0, 1], "#0000ff80"],
    "Shine": [0.5, 0.75]
  }
})";

// A car with one wheel; the wheel's gauge points at the car's root.
constexpr const char* kCar = R"({
  "format": 1,
  "objects": [
    {"id": "car", "name": "Car", "children": [
      {"id": "wheel", "position": [1, 0, 2], "components": [
        {"type": "Gauge", "fields": {"speed": 1, "target": {"ref": "car"}, "textures": {"data": "looks/BodyTextures"}}}
      ]}
    ]}
  ]
})";

// The order is part of the test: HUD names a parent that comes after it, and the gauge refers to
// car3 and "other" before either is written. A loader that resolved ids while reading from top to
// bottom would not find them.
constexpr const char* kGarage = R"({
  "format": 1,
  "objects": [
    {"id": "hud", "name": "HUD", "parent": "garage"},
    {"id": "garage", "name": "Garage", "children": [
      {"id": "cam", "name": "Main Camera", "tag": "MainCamera", "layer": 5,
       "position": [0, 2, -10], "rotation": [0, 90, 0], "scale": [2, 2, 2]},
      {"id": "lamp", "active": false}
    ]},
    {"id": "gauge", "name": "Gauge", "components": [
      {"type": "Gauge", "fields": {
        "speed": 2.5, "count": 3, "flag": true, "label": "Dolar", "offset": [1, 2, 3], "tint": "#ff0000",
        "weights": [0.5, 1.5], "tips": ["Drift!", "Buy a car"], "colors": {"data": "looks/GlassColors"},
        "target": {"ref": "cam"}, "targets": [{"ref": "lamp"}, {"ref": "car3/wheel"}],
        "partner": {"ref": "other"},
        "texture": {"data": "looks/BodyTextures[2]"}, "textures": {"data": "looks/BodyTextures"}, "material": "Car3Body",
        "spawns": {"template": "Car"}}}
    ]},
    {"template": "Car", "id": "car3", "name": "Car3", "position": [10, 0, 0],
     "overrides": {"wheel": {"components": {"Gauge": {"fields": {"speed": 7, "label": "front"}}}}}},
    {"id": "other", "components": [{"type": "Gauge", "enabled": false}]}
  ]
})";

// The folder is declared before the world, so the world is destroyed first and its files outlive
// it.
struct SceneLoadTest : ::testing::Test {
    TempAssets assets;
    std::unique_ptr<World> world;
    // The files have to be in place before the scene is loaded, since the scene needs both the
    // template and the table.
    void SetUp() override {
        assets.write("data/looks.json", kLooks);
        assets.write("templates/Car.json", kCar);
        assets.write("scenes/Garage.json", kGarage);
        world = makeWorld(assets);
        world->loadSceneNow("Garage");
        // A failed load is reported only through this string. A fatal failure in SetUp keeps the
        // test body from running, so the tests can count on a loaded scene.
        ASSERT_EQ(world->lastSceneError(), "");
        ASSERT_EQ(world->sceneName(), "Garage");
    }
};

// Looks objects up both by bare name and by a path from the root, and compares the transform
// values with those in the file.
TEST_F(SceneLoadTest, HierarchyAndTransformsFollowTheFile) {
    SceneObject* garage = world->find("Garage");
    ASSERT_NE(garage, nullptr);
    EXPECT_EQ(world->find("HUD")->parent(), garage) << "a parent named by id may come later in the file";
    SceneObject* cam = world->find("Garage/Main Camera");
    ASSERT_NE(cam, nullptr);
    EXPECT_EQ(cam->tag(), "MainCamera");
    EXPECT_EQ(cam->layer(), 5);
    EXPECT_EQ(cam->localPosition(), Vec3(0, 2, -10));
    // The rotation is compared within a tolerance, while position and scale must match exactly.
    EXPECT_NEAR(cam->localEulerAngles().y, 90, 1e-3);
    EXPECT_EQ(cam->localScale(), Vec3(2));
    // Searching through the parent reaches the lamp although it is inactive, unlike the search
    // through the world at the end.
    SceneObject* lamp = garage->findChild("lamp");
    ASSERT_NE(lamp, nullptr) << "the name defaults to the id";
    EXPECT_FALSE(lamp->activeSelf());
    EXPECT_EQ(world->find("lamp"), nullptr) << "inactive objects are not found by name";
}

// One field of each kind, given either directly in the scene or through the looks table.
TEST_F(SceneLoadTest, FieldsHoldTheirValues) {
    Gauge& g = componentOf<Gauge>(*world, "Gauge");
    EXPECT_FLOAT_EQ(g.speed, 2.5f);
    EXPECT_EQ(g.count, 3);
    EXPECT_TRUE(g.flag);
    EXPECT_EQ(g.label, "Dolar");
    EXPECT_EQ(g.offset, Vec3(1, 2, 3));
    // The six-digit "#ff0000" must equal the same red that the table writes as [1, 0, 0, 1].
    EXPECT_EQ(g.tint, Color::red());
    EXPECT_EQ(g.weights, (std::vector<float>{0.5f, 1.5f}));
    EXPECT_EQ(g.tips, (std::vector<std::string>{"Drift!", "Buy a car"}));
    ASSERT_EQ(g.colors.size(), 2u);
    EXPECT_EQ(g.colors[0], Color::red());
    // The last two digits of "#0000ff80" are the alpha: hex 80 is 128, and 128 / 255 is about
    // 0.502.
    EXPECT_NEAR(g.colors[1].a, 128 / 255.f, 1e-6);
    EXPECT_EQ(g.spawns, "Car");
    // This holds the speed as seen at creation; had the script woken before its fields were set,
    // it would not be 2.5.
    EXPECT_FLOAT_EQ(g.speedAtCreate, 2.5f) << "scripts wake after every field is set";
}

TEST_F(SceneLoadTest, ReferencesReachObjectsComponentsAndInstanceInsides) {
    Gauge& g = componentOf<Gauge>(*world, "Gauge");
    EXPECT_EQ(g.target.get(), world->find("Garage/Main Camera"));
    ASSERT_EQ(g.targets.size(), 2u);
    // The lamp is inactive, so a reference by id reaches an object that a search by name does not.
    EXPECT_EQ(g.targets[0]->name(), "lamp");
    EXPECT_EQ(g.targets[1].get(), world->find("Car3/wheel")) << "\"car3/wheel\" addresses inside the instance";
    ASSERT_TRUE(g.partner) << "a component reference written before its object";
    // The file gives only the id of an object; the type of the field decides which component of it
    // is meant.
    EXPECT_EQ(&g.partner->object(), world->find("other"));
    // A disabled component can still be the target of a reference.
    EXPECT_FALSE(g.partner->enabled());
}

// The template's values must stay where the scene says nothing and give way where it does.
TEST_F(SceneLoadTest, TemplateInstanceIsPlacedAndOverridden) {
    SceneObject* car = world->find("Car3");
    ASSERT_NE(car, nullptr) << "the instance takes the name it is given";
    EXPECT_EQ(car->position(), Vec3(10, 0, 0));
    Gauge& wheel = componentOf<Gauge>(*world, "Car3/wheel");
    EXPECT_FLOAT_EQ(wheel.speed, 7) << "override";
    // The template sets no label, so an override can add a field as well as replace one.
    EXPECT_EQ(wheel.label, "front");
    // The template writes this reference as "car", but the instance has the id car3: the
    // template's ids are resolved within the instance.
    EXPECT_EQ(wheel.target.get(), car) << "the template's own reference to its root";
    // World position: the instance at (10, 0, 0) plus the wheel's local (1, 0, 2). Nothing is
    // rotated or scaled.
    EXPECT_EQ(wheel.object().position(), Vec3(11, 0, 2));
}

TEST_F(SceneLoadTest, AssetsAndSharedTablesAreOneLookEverywhere) {
    Gauge& g = componentOf<Gauge>(*world, "Gauge");
    Gauge& wheel = componentOf<Gauge>(*world, "Car3/wheel");
    ASSERT_TRUE(g.texture);
    // Indexes count from zero, so BodyTextures[2] is the third entry.
    EXPECT_EQ(g.texture->name(), "color/gold");
    ASSERT_EQ(g.textures.size(), 3u);
    EXPECT_EQ(g.textures, wheel.textures) << "scene and template read one table: same index, same texture";

    ASSERT_TRUE(g.material);
    EXPECT_EQ(g.material, world->assets().get<Material>("Car3Body")) << "data materials are library assets, shared";
    EXPECT_EQ(g.material->mainTexture, world->assets().get<Texture>("color/red"));
    // The file gives three components, and the missing alpha becomes 1.
    EXPECT_EQ(g.material->color, (Color{0.5f, 0.5f, 1, 1}));
    EXPECT_FLOAT_EQ(g.material->getFloat("_Metallic"), 0.25f);
    // Shine[1] is the second entry, 0.75. The material reads it from the table file in which it is
    // itself defined.
    EXPECT_FLOAT_EQ(g.material->getFloat("_Glossiness"), 0.75f) << "a float read from a data table";
    EXPECT_EQ(g.material->getColor("_EmissionColor"), Color::green());
}

// Reloading must discard changes made while running and must not reuse the old objects.
TEST_F(SceneLoadTest, ReloadingBuildsAFreshCopyOfTheSameScene) {
    // Keeps a handle to the old object, to tell later whether it is gone.
    Ref<SceneObject> before(world->find("Gauge"));
    // A value that is not in the file, so that a reload which kept the old component would be
    // noticed.
    componentOf<Gauge>(*world, "Gauge").speed = 99;
    world->reloadScene();
    // The result is checked after a frame has followed the request to reload.
    world->frame(0.02);
    // The handle tests false once its object is gone; the new Gauge of the same name does not take
    // its place.
    EXPECT_FALSE(before);
    EXPECT_FLOAT_EQ(componentOf<Gauge>(*world, "Gauge").speed, 2.5f);
    // References are resolved again and point at the camera of the new copy.
    EXPECT_EQ(componentOf<Gauge>(*world, "Gauge").target.get(), world->find("Garage/Main Camera"));
}

} // namespace
