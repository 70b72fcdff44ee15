// The drifting flag on a real car: a hard turn at speed with the drift preset raises it, a hard
// turn in reverse never does, and every step follows the rule on the rear-right wheel's slip.
#include "car_world.h"
#include "platform/vehicle/driving_rules.h"

#include <gtest/gtest.h>

using namespace vehicle;
using namespace vehicle::testing;

namespace {

float rearRightSlip(const CarController& car) {
    engine::WheelHit hit;
    return car.wheel(WheelSlot::RearRight)->getGroundHit(hit) ? hit.sidewaysSlip : 0.0f;
}

// Steps one frame at a time and checks each step's flag against the rule, from the wheel and
// speed readings the step started with. Returns how many steps were slides above 10 km/h.
int runCheckingRule(CarWorld& w, CarController& car, double seconds, bool& everDrifted) {
    int fastSlides = 0;
    for (int i = 0, n = int(seconds / CarWorld::kStep); i < n; ++i) {
        const bool before = car.driftingNow;
        const float slip = rearRightSlip(car), kmh = car.speed;
        w.steps(1);
        EXPECT_EQ(car.driftingNow, nextDriftingFlag(before, slip, kmh, car.reversing))
            << "step " << i << ": slip " << slip << " at " << kmh << " km/h, reversing " << car.reversing;
        if (std::abs(slip) > 0.25f && kmh > 10) ++fastSlides;
        everDrifted = everDrifted || car.driftingNow;
    }
    return fastSlides;
}

} // namespace

TEST(Drifting, HardTurnAtSpeedWithTheDriftPresetRaisesTheFlag) {
    CarWorld w;
    w.settings().selectPreset(kDriftPreset);
    CarController& car = w.spawnPlayer();
    w.input().setAxis("Vertical", 1);
    ASSERT_TRUE(w.runUntil(12.0, [&] { return car.speed > 70; }));
    EXPECT_FALSE(car.driftingNow) << "driving straight is no drift";

    w.input().setAxis("Horizontal", 1);
    w.input().setKey("space", true);
    bool drifted = false;
    runCheckingRule(w, car, 0.4, drifted);
    w.input().setKey("space", false);
    runCheckingRule(w, car, 2.0, drifted);
    EXPECT_TRUE(drifted);

    // Let go and straighten up: the slide ends and so does the flag.
    w.input().setAxis("Horizontal", 0);
    w.input().setAxis("Vertical", -1);
    runCheckingRule(w, car, 4.0, drifted);
    EXPECT_FALSE(car.driftingNow);
}

TEST(Drifting, ReversingNeverRaisesTheFlagEvenWhenTheRearSlides) {
    CarWorld w;
    w.settings().selectPreset(kDriftPreset);
    CarController& car = w.spawnPlayer();
    w.input().setAxis("Vertical", -1);
    ASSERT_TRUE(w.runUntil(8.0, [&] { return car.speed > 25; }));
    ASSERT_TRUE(car.reversing);
    w.input().setAxis("Horizontal", 1);
    w.input().setKey("space", true);
    bool drifted = false;
    const int slides = runCheckingRule(w, car, 2.5, drifted);
    EXPECT_GT(slides, 0) << "the manoeuvre must really slide for this to mean anything";
    EXPECT_FALSE(drifted);
}
