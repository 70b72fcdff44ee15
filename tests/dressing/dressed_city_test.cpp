// The real cities and cars as the game loads them: the car's keys switch its parts, the start
// roads' dressing moves and shows its own looks.
#include "game/dressing/material_overrides.h"
#include "game/dressing/props.h"
#include "app/runtime/game_world.h"
#include "platform/render/render.h"

#include <gtest/gtest.h>

namespace dressing_testing {
namespace {

using namespace engine;

// Plays the game's own scenes a frame at a time and reads back what the scripts did to the scene
// objects. Each test calls enter, which loads a city, runs three frames and sets car, the pointer
// that shown relies on. Time is advanced by the frame calls in steps of 1/60 second, so 60 frames
// are one second of play. The checks then look at enabled flags, angles, sort orders and material
// property blocks.
struct DressedCity : ::testing::Test {
    std::unique_ptr<World> world = [] {
        runtime::GameOptions options;
        options.assetsDir = CARCITY_ASSETS_DIR;
        return runtime::createGameWorld(options);
    }();
    SceneObject* car = nullptr;

    void enter(const std::string& city) {
        world->loadSceneNow(city);
        ASSERT_EQ(world->lastSceneError(), "");
        world->frames(3, 1.0 / 60);
        car = world->find("Car0");
        ASSERT_NE(car, nullptr);
    }
    // The key is down for one frame and up for the next, so a script acting on either the press or
    // the release has had its frame when this returns.
    void release(const char* key) {
        world->input().setKey(key, true);
        world->frame(1.0 / 60);
        world->input().setKey(key, false);
        world->frame(1.0 / 60);
    }
    // The part must be a child of Body that has a Renderer.
    bool shown(const char* part) const { return car->findChild(std::string("Body/") + part)->getComponent<Renderer>()->enabled(); }
};

TEST_F(DressedCity, TheCarsKeysSwitchItsLightsBlinkersAndDoor) {
    enter("FreeCityMode1");
    EXPECT_TRUE(shown("HeadlightLeft"));
    EXPECT_FALSE(shown("FogLightLeft"));
    release("h");
    EXPECT_FALSE(shown("HeadlightLeft"));
    EXPECT_FALSE(car->findChild("Body/HeadlampRight")->getComponent<Light>()->enabled());
    release("f");
    EXPECT_TRUE(shown("FogLightRight"));

    release("t");
    bool leftLit = false, rightLit = false;
    for (int i = 0; i < 90; ++i) {
        world->frame(1.0 / 60);
        // Blinkers flash, so each side's result is gathered over 90 frames, or 1.5 seconds. The
        // two sides need not be lit in the same frame.
        leftLit |= shown("MarkerFrontLeft") && shown("MarkerRearLeft");
        rightLit |= shown("MarkerRearRight");
    }
    EXPECT_TRUE(leftLit && rightLit) << "hazard lights";

    SceneObject* hinge = car->findChild("Body/DoorHinge");
    release("o");
    world->frames(60, 1.0 / 60);
    EXPECT_NEAR(hinge->localEulerAngles().y, 60, 0.5f) << "swung open";
    release("c");
    world->frames(60, 1.0 / 60);
    // A quaternion and its negative are the same rotation, hence the absolute value. The dot
    // product with the identity is the cosine of half the angle, so 1e-4 allows about 1.6 degrees.
    EXPECT_NEAR(std::abs(glm::dot(hinge->localRotation(), Quat(1, 0, 0, 0))), 1, 1e-4f) << "shut";
}

TEST_F(DressedCity, StartRoadsTurnTheirTurbinesAndTintTheirKerbs) {
    for (const char* city : {"FreeCityMode1", "FreeCityMode2", "FreeCityMode3"}) {
        SCOPED_TRACE(city);
        enter(city);
        const auto turbines = world->findComponents<game::Windturbine>();
        ASSERT_FALSE(turbines.empty());
        const float before = turbines.front()->angle;
        world->frames(60, 1.0 / 60);
        // One second has passed, so the angle must have grown by about speed.
        EXPECT_NEAR(turbines.front()->angle - before, turbines.front()->speed, 1.0f);
        int red = 0, yellow = 0;
        for (auto* kerb : world->findComponents<game::CurbColor>()) {
            const MaterialPropertyBlock* block = kerb->rendererComponent->propertyBlockFor(0);
            ASSERT_NE(block, nullptr);
            // An _Offset.x of 0.8 counts as red and 0.6 as yellow. Other values are accepted, as
            // long as both colours turn up in the city.
            red += block->getVector("_Offset").x == 0.8f;
            yellow += block->getVector("_Offset").x == 0.6f;
        }
        EXPECT_GT(red, 0);
        EXPECT_GT(yellow, 0);
        const auto sorted = world->findComponents<game::SortOrder>();
        ASSERT_FALSE(sorted.empty());
        const auto kerbs = world->findComponents<game::CurbColor>();
        EXPECT_EQ(kerbs.front()->rendererComponent->sortingOrder, kerbs.front()->rendererComponent->sharedMaterial()->instanceId());
    }
}

} // namespace
} // namespace dressing_testing

namespace dressing_testing {
namespace {

// Every networked car's neon carries the projector script: under a pitched and rolled car the
// neon lies flat, facing up, turned with the car's heading.
TEST_F(DressedCity, EveryNetworkedCarsNeonLiesFlatAndTurnsWithTheCar) {
    enter("FreeCityMode1");
    for (int n = 0; n <= 16; ++n) {
        const std::string name = "Netlyn Vehicles/Car" + std::to_string(n);
        SCOPED_TRACE(name);
        SceneObject* copy = world->instantiate(name, Vec3{300, 50, 300}, Quat{1, 0, 0, 0});
        ASSERT_NE(copy, nullptr);
        SceneObject* neon = copy->findChild("NeonProjector");
        ASSERT_NE(neon, nullptr);
        ASSERT_NE(neon->getComponent(*world->registry().find("NeonGolge")), nullptr);
        copy->setEulerAngles({10, 30, 15});
        world->frame(1.0 / 60);
        // The neon is a quad facing -z: the projector's (90, yaw, 0) turns that face up.
        const Vec3 face = neon->rotation() * Vec3(0, 0, -1);
        EXPECT_NEAR(face.y, 1, 1e-3f) << "flat, facing up";
        // Pitch tilts the car's forward vector, so its height is dropped and the rest scaled back
        // to length 1. The dot product is then 1 only when the two directions agree.
        const Vec3 heading = glm::normalize(Vec3(copy->forward().x, 0, copy->forward().z));
        EXPECT_NEAR(glm::dot(neon->up(), heading), 1, 1e-3f) << "turned with the car";
        world->destroy(*copy);
        world->frame(1.0 / 60);
    }
}

} // namespace
} // namespace dressing_testing
