// Tuning in the ProfileStore under the car's object name: the exact suspension keys, the 0.05 m
// floor, smoke colours per surface and the standing smoke preview.
#include "car_world.h"

#include <gtest/gtest.h>

using namespace vehicle;
using namespace vehicle::testing;

namespace {
// The name given here becomes the object's name and so the prefix of its keys: "Car3" saves under
// "Car3_FrontSuspensionsDistance".
CarParams named(const char* name) {
    CarParams p;
    p.name = name;
    return p;
}
} // namespace

TEST(Tuning, SuspensionRoundTripsThroughTheExactKeys) {
    CarWorld w;
    CarController& car = buildCar(w.world, named("Car3"), {0, 0.1f, 0});
    // Front and rear get different values, so that swapped keys or axles would show up in the
    // checks.
    car.SetFrontSuspensionsDistance(0.12f);
    car.SetRearSuspensionsDistance(0.21f);
    car.SaveTuning();
    auto& prefs = w.world.prefs();
    EXPECT_FLOAT_EQ(prefs.getFloat("Car3_FrontSuspensionsDistance"), 0.12f);
    EXPECT_FLOAT_EQ(prefs.getFloat("Car3_RearSuspensionsDistance"), 0.21f);

    // Another copy of the car, as a scene load spawns it, takes the saved travel.
    CarController& again = buildCar(w.world, named("Car3"), {10, 0.1f, 0});
    // Loading is an explicit call here. One stored value per axle has to reach both wheels of that
    // axle, which is why all four slots are checked.
    again.LoadTuning();
    EXPECT_FLOAT_EQ(again.suspensionDistance(WheelSlot::FrontLeft), 0.12f);
    EXPECT_FLOAT_EQ(again.suspensionDistance(WheelSlot::FrontRight), 0.12f);
    EXPECT_FLOAT_EQ(again.suspensionDistance(WheelSlot::RearLeft), 0.21f);
    EXPECT_FLOAT_EQ(again.suspensionDistance(WheelSlot::RearRight), 0.21f);
    w.run(1.0);
    // A second of simulation lets both cars settle. They share the same travel, so they should
    // come to rest at about the same height.
    EXPECT_NEAR(again.object().position().y, car.object().position().y, 0.2f) << "the car still stands on its wheels";

    // Keys belong to the object's name: car 12 is untouched by car 3's tuning.
    CarController& other = buildCar(w.world, named("Car12"), {20, 0.1f, 0});
    other.LoadTuning();
    // Nothing is stored for Car12, and its front travel ends at the floor value after the load,
    // not at the 0.12 saved for Car3.
    EXPECT_FLOAT_EQ(other.suspensionDistance(WheelSlot::FrontLeft), kMinSuspensionDistance);
}

TEST(Tuning, ATravelOfZeroOrLessBecomesFiveCentimetres) {
    CarWorld w;
    CarController& car = buildCar(w.world, named("Car0"), {0, 0.1f, 0});
    for (float travel : {0.0f, -0.3f}) {
        w.world.prefs().setFloat("Car0_FrontSuspensionsDistance", travel);
        // The rear travel is valid on purpose: the floor must act on the bad front value and leave
        // 0.3 alone.
        w.world.prefs().setFloat("Car0_RearSuspensionsDistance", 0.3f);
        car.LoadTuning();
        EXPECT_FLOAT_EQ(car.suspensionDistance(WheelSlot::FrontRight), 0.05f) << travel;
        EXPECT_FLOAT_EQ(car.suspensionDistance(WheelSlot::RearRight), 0.3f);
        // The setter has to apply the same floor as the load, so 0 and -0.3 both end as 0.05 on
        // this path too.
        car.SetRearSuspensionsDistance(travel);
        EXPECT_FLOAT_EQ(car.suspensionDistance(WheelSlot::RearLeft), 0.05f) << "set directly: " << travel;
    }
}

TEST(Tuning, SmokeColoursPerSurfaceAreSavedAndLoaded) {
    CarWorld w;
    CarController& car = buildCar(w.world, named("Car5"), {0, 0.1f, 0});
    const engine::Color pink{1, 0.4f, 0.8f, 1};
    // Surfaces 0 and 4 are changed and 1 is left as it was, so the test can tell a save by surface
    // from one that overwrites them all.
    car.SetSmokeColor(0, pink);
    car.SetSmokeColor(4, engine::Color::green());
    car.SaveTuning();

    CarController& copy = buildCar(w.world, named("Car5"), {10, 0.1f, 0});
    // Must be read before LoadTuning, since it is the template's colour that surface 1 has to
    // keep.
    const engine::Color untouched = copy.smokeColor(1);
    copy.LoadTuning();
    // A tolerance of 0.01 per channel leaves room for rounding on the way through the store; one
    // step of an 8-bit channel is 1/255, or about 0.004.
    auto near = [](engine::Color a, engine::Color b) {
        return std::abs(a.r - b.r) < 0.01f && std::abs(a.g - b.g) < 0.01f && std::abs(a.b - b.b) < 0.01f && std::abs(a.a - b.a) < 0.01f;
    };
    EXPECT_TRUE(near(copy.smokeColor(0), pink));
    EXPECT_TRUE(near(copy.smokeColor(4), engine::Color::green()));
    EXPECT_TRUE(near(copy.smokeColor(1), untouched)) << "surfaces not set keep their colour";

    // A car never tuned keeps its template's colours.
    CarController& fresh = buildCar(w.world, named("Car6"), {20, 0.1f, 0});
    const engine::Color before = fresh.smokeColor(0);
    fresh.LoadTuning();
    // Exact this time: with nothing stored under Car6 the load must not touch the colour at all.
    EXPECT_EQ(fresh.smokeColor(0), before);
}

TEST(TyreSmoke, PreviewSmokesAStandingCarInTheColourOfItsSurface) {
    CarWorld w;
    engine::SceneObject& grass = w.world.createObject("Lawn");
    grass.setTag("Grass");
    grass.setPosition({50, -0.5f, 0});
    // The box is 1.02 high and centred at -0.5, so its top lies at 0.01, just above zero height.
    // It spans x from 40 to 60, so a car spawned at x 50 stands on it.
    grass.addComponent<engine::BoxCollider>().size = {20, 1.02f, 20};
    CarController& road = w.spawn(named("Car1"));
    CarController& lawn = w.spawn(named("Car2"), {50, 0.1f, 0});
    TyreSmoke* rear = road.tyreSmoke(WheelSlot::RearLeft);
    ASSERT_NE(rear, nullptr);
    EXPECT_FALSE(rear->emitting) << "a standing car makes no smoke";

    road.SetSmokeColor(0, engine::Color::red());
    road.SetSmokePreview(true);
    lawn.SetSmokePreview(true);
    // No throttle is applied, so the smoke comes from the preview and not from spinning wheels.
    w.steps(2);
    EXPECT_TRUE(rear->emitting);
    EXPECT_GT(rear->emissionRate, 0);
    EXPECT_EQ(rear->color, engine::Color::red());
    // The Grass tag gives the lawn surface type 1, and the smoke then takes that car's own colour
    // for type 1, not the red set on the other car.
    EXPECT_EQ(lawn.tyreSmoke(WheelSlot::RearRight)->surfaceType, 1);
    EXPECT_EQ(lawn.tyreSmoke(WheelSlot::RearRight)->color, lawn.smokeColor(1));

    road.SetSmokePreview(false);
    w.steps(1);
    EXPECT_FALSE(rear->emitting);
}
