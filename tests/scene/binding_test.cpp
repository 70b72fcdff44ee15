// UI bindings written in a scene call their method with the bound argument when the widget fires.
#include "scene_test_support.h"

#include <gtest/gtest.h>

using namespace scene_testing;

namespace {

// Shows the forms a binding can take: a target as a bare id or as a "ref", an argument that is
// text, an object, an asset name or a number, or no argument. With "passesValue" the argument
// comes from the widget when it fires. Method names must match the registered spelling exactly.
constexpr const char* kMenu = R"({"format": 1, "objects": [
  {"id": "menu", "name": "Canvas", "components": [{"type": "Menu"}]},
  {"id": "panel", "name": "SettingsPanel"},
  {"id": "play", "name": "PlayButton", "components": [{"type": "Clicker", "fields": {
    "onClick": [
      {"target": "menu", "type": "Menu", "method": "OpenSceene", "arg": "FreeCityMode1"},
      {"target": {"ref": "menu"}, "type": "Menu", "method": "Show", "arg": {"ref": "panel"}},
      {"target": "menu", "type": "Menu", "method": "Play", "arg": "tone/click"},
      {"target": "menu", "type": "Menu", "method": "Buy", "arg": 3},
      {"target": "menu", "type": "Menu", "method": "Reset"}
    ],
    "onValueChanged": [{"target": "menu", "type": "Menu", "method": "SetVolume", "passesValue": true}]
  }}]}
]})";

struct BindingTest : ::testing::Test {
    // Declared before the world, so the world is destroyed first, while the files are still there.
    TempAssets assets;
    std::unique_ptr<World> world;
    void SetUp() override {
        assets.write("scenes/Menu.json", kMenu);
        world = makeWorld(assets);
        world->loadSceneNow("Menu");
        // A load error fails here with its message, and the test body is then skipped.
        ASSERT_EQ(world->lastSceneError(), "");
    }
};

TEST_F(BindingTest, ClickCallsEachBoundMethodWithItsArgument) {
    Clicker& button = componentOf<Clicker>(*world, "PlayButton");
    button.onClick.fire();
    // The calls must arrive in the order the bindings are written in the file.
    EXPECT_EQ(componentOf<Menu>(*world, "Canvas").calls,
              (std::vector<std::string>{"OpenSceene FreeCityMode1", "Show SettingsPanel", "Play tone/click", "Buy 3", "Reset"}));
}

TEST_F(BindingTest, AWidgetPassesItsOwnValue) {
    componentOf<Clicker>(*world, "PlayButton").onValueChanged.fire(0.5);
    EXPECT_EQ(componentOf<Menu>(*world, "Canvas").calls, (std::vector<std::string>{"SetVolume 0.500000"}));
}

TEST_F(BindingTest, AnObjectArgumentRemovedLaterArrivesAsNull) {
    world->destroy(*world->find("SettingsPanel"));
    // One frame passes between the destroy call and the click, so the click comes after the
    // removal.
    world->frame(0.02);
    componentOf<Clicker>(*world, "PlayButton").onClick.fire();
    // The binding is still called, with null in place of the panel. Index 1 is Show, the second
    // binding of the click.
    EXPECT_EQ(componentOf<Menu>(*world, "Canvas").calls.at(1), "Show null");
}

} // namespace
