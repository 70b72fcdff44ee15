// The capture rule the trigger activities share, and the floating reward text.
#include "app/runtime/game_world.h"
#include "city_world.h"
#include "game/city/vehicle_capture.h"
#include "game/menu/canvas_money_gold_text.h"

#include <gtest/gtest.h>

using namespace citytest;

namespace {

// Checks captureVehicle and releaseVehicle with colliders placed below a car's object, then
// showRewardText in a full game world. TwoCars supplies two cars, one collider under each, and a
// prop that belongs to no car. The capture tests pass one Ref through successive calls, and that
// Ref carries the captured car from call to call. The reward tests register a scene builder, load
// its scene and look for the text under the object tagged Denemes.
struct TwoCars {
    engine::World world{cityConfig()};
    vehicle::CarController *first, *second;
    engine::Collider *firstBody, *secondBody, *prop;

    TwoCars() {
        engine::installPhysics(world);
        vehicle::CarParams params;
        params.name = "Car1";
        first = &vehicle::buildCar(world, params, {0, 1, 0});
        params.name = "Car2";
        second = &vehicle::buildCar(world, params, {5, 1, 0});
        firstBody = &bumperOf(*first);
        secondBody = &bumperOf(*second);
        prop = &world.createObject("Cone").addComponent<engine::BoxCollider>();
    }
    // Bodies enter through colliders below the controller's object.
    engine::Collider& bumperOf(vehicle::CarController& car) {
        // The controller sits one level above the new collider, so a lookup on the collider's own
        // object alone would miss it.
        return world.createObject("Bumper", &car.object()).addComponent<engine::BoxCollider>();
    }
};

TEST(VehicleCapture, TheFirstCarInStaysCapturedUntilAnyCarLeaves) {
    TwoCars w;
    Ref<vehicle::CarController> captured;

    EXPECT_EQ(game::captureVehicle(captured, *w.prop), nullptr) << "a prop alone is ignored";
    EXPECT_EQ(game::captureVehicle(captured, *w.firstBody), w.first);
    // The result is the car held after the call, not the owner of the collider that came in.
    EXPECT_EQ(game::captureVehicle(captured, *w.secondBody), w.first) << "an overlapping car does not replace it";
    EXPECT_EQ(game::captureVehicle(captured, *w.prop), w.first) << "a prop entering reads the captured car";

    game::releaseVehicle(captured, *w.prop);
    EXPECT_EQ(captured.get(), w.first) << "a prop leaving clears nothing";
    // The second car was not the one held, yet its exit empties the Ref. The first car would have
    // to be passed in again to be captured.
    game::releaseVehicle(captured, *w.secondBody);
    EXPECT_EQ(captured.get(), nullptr) << "any car leaving clears the capture";
    EXPECT_EQ(game::captureVehicle(captured, *w.secondBody), w.second);
}

TEST(VehicleCapture, ARemovedCarIsNoLongerCaptured) {
    TwoCars w;
    Ref<vehicle::CarController> captured;
    game::captureVehicle(captured, *w.firstBody);
    // The test does not clear the Ref itself. Once the car is destroyed and a frame has run, the
    // Ref must count as empty, or the first car would still win over the second as in the test
    // above.
    w.world.destroy(w.first->object());
    w.world.frame(kStep);
    EXPECT_EQ(game::captureVehicle(captured, *w.secondBody), w.second);
}

TEST(RewardText, ShowsUnderTheContainerAndRemovesItselfAfterItsLifetime) {
    runtime::GameOptions options;
    options.assetsDir = CARCITY_ASSETS_DIR;
    auto world = runtime::createGameWorld(options);
    world->addSceneBuilder("Texts", [](engine::World& w) {
        auto& container = w.createObject("Denemes");
        container.setTag("Denemes");
        // Away from the origin, so a local position of 0 means the text sits at the container.
        container.setPosition({40, 20, 0});
    });
    world->loadSceneNow("Texts");

    engine::SceneObject* text = game::showRewardText(*world, "500");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->parent(), world->findWithTag("Denemes"));
    EXPECT_EQ(text->localPosition(), engine::Vec3(0));
    auto* script = text->getComponent<game::Canvas_Money_Gold_Text>();
    ASSERT_NE(script, nullptr);
    EXPECT_EQ(script->CurrentText->text, "500");

    // A Ref turns false when its object is destroyed, while the raw pointer would dangle after the
    // frames below.
    Ref<engine::SceneObject> alive = text;
    // 2.9 * 60 is 174 frames, just short of the lifetime; the 12 frames that follow bring the
    // total to 186, or 3.1 s.
    world->frames(int(2.9 * 60), 1.0 / 60);
    EXPECT_TRUE(alive);
    world->frames(12, 1.0 / 60);
    EXPECT_FALSE(alive) << "gone after its 3 s";
}

TEST(RewardText, WithoutAContainerNothingIsShownAndTheCallerGoesOn) {
    runtime::GameOptions options;
    options.assetsDir = CARCITY_ASSETS_DIR;
    auto world = runtime::createGameWorld(options);
    // No object carries the Denemes tag here, so callers of showRewardText have to accept null as
    // a normal result.
    world->addSceneBuilder("Bare", [](engine::World& w) { w.createObject("Nothing"); });
    world->loadSceneNow("Bare");
    EXPECT_EQ(game::showRewardText(*world, "Fuel Tank 100"), nullptr);
}

} // namespace
