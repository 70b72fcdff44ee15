// Templates: building on a base with overrides, copies named "<Name>(Clone)" and placed before
// their scripts wake, copies independent of each other, and files read once however many copies.
#include "scene_test_support.h"

#include <gtest/gtest.h>

using namespace scene_testing;

namespace {

// No object here has a name, so both take their ids, "wheel" and "hub", as names. Lookups by path
// in the tests depend on that.
constexpr const char* kWheel = R"({
  "format": 1,
  "objects": [{"id": "wheel", "children": [{"id": "hub", "components": [{"type": "Gauge", "fields": {"label": "hub"}}]}]}]
})";

// The wheel instance has the id "frontWheel" but no name of its own. Overrides therefore address
// it as "frontWheel", while the live object is called "wheel".
constexpr const char* kBaseCar = R"({
  "format": 1,
  "objects": [
    {"id": "car", "name": "BaseCar", "components": [
      {"type": "Gauge", "fields": {"speed": 1, "label": "base", "target": {"ref": "body"}}}
    ]},
    {"id": "body", "parent": "car", "position": [0, 1, 0]},
    {"template": "Wheel", "id": "frontWheel", "parent": "car", "position": [0, 0, 2]}
  ]
})";

// Seventeen cars are one base and seventeen short lists of differences.
constexpr const char* kCar3 = R"({
  "format": 1,
  "base": "BaseCar",
  "overrides": {
    "car": {"name": "Car3", "components": {"Gauge": {"fields": {"label": "three", "target": {"ref": "spoiler"}}}},
            "addChildren": [{"id": "spoiler", "position": [0, 2, -1]}]},
    "body": {"position": [0, 1.5, 0], "addComponents": [{"type": "Gauge", "fields": {"count": 3}}]},
    "frontWheel/hub": {"scale": [2, 2, 2], "components": {"Gauge": {"enabled": false}}}
  }
})";

// A third level: Police builds on Car3, which builds on BaseCar. It touches only the tag and the
// speed, so the label and the spoiler have to come through from Car3.
constexpr const char* kPolice = R"({
  "format": 1,
  "base": "Car3",
  "overrides": {"car": {"tag": "Police", "components": {"Gauge": {"fields": {"speed": 12}}}}}
})";

struct TemplateTest : ::testing::Test {
    TempAssets assets;
    std::unique_ptr<World> world;
    void SetUp() override {
        assets.write("templates/Wheel.json", kWheel);
        assets.write("templates/BaseCar.json", kBaseCar);
        assets.write("templates/Car3.json", kCar3);
        assets.write("templates/Police.json", kPolice);
        // Changes nothing in its base; it exists so that a name with a folder and a space in it
        // can be instantiated.
        assets.write("templates/Netlyn Vehicles/Car3.json", R"({"format": 1, "base": "Car3"})");
        world = makeWorld(assets);
    }
};

TEST_F(TemplateTest, DerivedTemplateChangesFieldsTransformsAndAddsToItsBase) {
    SceneObject* car = world->instantiate("Car3");
    ASSERT_NE(car, nullptr);
    Gauge& root = *car->getComponent<Gauge>();
    EXPECT_FLOAT_EQ(root.speed, 1) << "untouched base value";
    EXPECT_EQ(root.label, "three");
    ASSERT_TRUE(root.target);
    EXPECT_EQ(root.target->name(), "spoiler") << "an override may refer to an object it adds";
    // "addChildren" stands in the override of "car", so the spoiler must hang directly under the
    // root.
    EXPECT_EQ(root.target->parent(), car);

    SceneObject* body = car->findChild("body");
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->localPosition(), Vec3(0, 1.5f, 0));
    ASSERT_NE(body->getComponent<Gauge>(), nullptr);
    // BaseCar gives the body no components, so this Gauge can only come from "addComponents".
    EXPECT_EQ(body->getComponent<Gauge>()->count, 3);

    // findChild walks object names, hence "wheel/hub", although the override that changed this
    // object was keyed by ids as "frontWheel/hub".
    SceneObject* hub = car->findChild("wheel/hub");
    ASSERT_NE(hub, nullptr) << "the nested instance keeps the wheel template's own name";
    EXPECT_EQ(hub->localScale(), Vec3(2));
    EXPECT_FALSE(hub->getComponent<Gauge>()->enabled());
    // The override only disables the component, so the label set in the Wheel template must
    // survive.
    EXPECT_EQ(hub->getComponent<Gauge>()->label, "hub");
    // The position written on the instance in BaseCar lands on the root of the nested template.
    EXPECT_EQ(hub->parent()->localPosition(), Vec3(0, 0, 2));
}

TEST_F(TemplateTest, BasesChainAndEachLevelKeepsTheOnesBelow) {
    SceneObject* police = world->instantiate("Police");
    ASSERT_NE(police, nullptr);
    EXPECT_EQ(police->tag(), "Police");
    Gauge& g = *police->getComponent<Gauge>();
    EXPECT_FLOAT_EQ(g.speed, 12);
    EXPECT_EQ(g.label, "three");
    EXPECT_NE(police->findChild("spoiler"), nullptr);
}

TEST_F(TemplateTest, CopiesAreNamedAfterTheLastPathSegment) {
    struct Case { const char* templateName; const char* copyName; };
    for (const Case& c : {Case{"Car3", "Car3(Clone)"}, Case{"Netlyn Vehicles/Car3", "Car3(Clone)"}, Case{"Wheel", "Wheel(Clone)"}}) {
        SceneObject* copy = world->instantiate(c.templateName);
        ASSERT_NE(copy, nullptr) << c.templateName;
        EXPECT_EQ(copy->name(), c.copyName);
    }
    EXPECT_EQ(world->instantiate("Car4"), nullptr);
    // Followed as a path from the templates folder, this would lead back to the existing
    // Car3.json, so null shows that the name itself is refused and not that the file is absent.
    EXPECT_EQ(world->instantiate("../templates/Car3"), nullptr) << "not a resource name";
    EXPECT_TRUE(world->log().contains("No template named \"Car4\""));
}

TEST_F(TemplateTest, CopiesArePlacedBeforeTheirScriptsWakeAndAreIndependent) {
    SceneObject& holder = world->createObject("Holder");
    holder.setPosition({100, 0, 0});
    SceneObject* a = world->instantiate("Car3", Vec3(5, 0, 5), quatFromEulerDegrees({0, 90, 0}));
    SceneObject* b = world->instantiate("Car3", &holder);
    ASSERT_TRUE(a && b);
    // onCreate recorded this position, so a copy moved only after waking would fail here even
    // though it ended up in the right place.
    EXPECT_EQ(a->getComponent<Gauge>()->positionAtCreate, Vec3(5, 0, 5));
    EXPECT_FLOAT_EQ(a->getComponent<Gauge>()->speedAtCreate, 1);
    EXPECT_NEAR(a->eulerAngles().y, 90, 1e-3);
    EXPECT_FLOAT_EQ(b->getComponent<Gauge>()->speedAtCreate, 1) << "a copy outside any batch still wakes filled";
    EXPECT_EQ(b->parent(), &holder);
    // Car3's root has no position of its own, so under a parent at (100, 0, 0) it ends up exactly
    // there.
    EXPECT_EQ(b->position(), Vec3(100, 0, 0));
    // Both targets are spoilers. Were references settled once for the template instead of per
    // copy, the two cars would share one spoiler and one of these checks would fail.
    EXPECT_EQ(a->getComponent<Gauge>()->target->parent(), a) << "each copy refers to its own objects";
    EXPECT_EQ(b->getComponent<Gauge>()->target->parent(), b);
}

TEST_F(TemplateTest, FilesAreReadOnceForManyCopies) {
    // The first copy pulls in all three files, since Car3 needs BaseCar and BaseCar needs Wheel;
    // only then can the files be spoiled.
    ASSERT_NE(world->instantiate("Car3"), nullptr);
    // Were the files read again, these would now fail.
    for (const char* file : {"templates/Car3.json", "templates/BaseCar.json", "templates/Wheel.json"}) assets.write(file, "not json");
    for (int i = 0; i < 3; ++i) ASSERT_NE(world->instantiate("Car3"), nullptr);
    // Each copy has car, body, spoiler, wheel and hub. One copy before the files were spoiled and
    // three after make 4 * 5 = 20, and the fixture loads no scene that could add more.
    EXPECT_EQ(world->objects().size(), 4u * 5u) << "4 copies of 5 objects";
}

} // namespace
