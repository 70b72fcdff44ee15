// Free-roam drift scoring: the points of a drift grow with the pile of tick calls, a finished
// drift banks 5 money per 100 points, a collision wipes the drift, and one drift of 10000
// points achieves the drift mission.
#include "city_world.h"

#include <gtest/gtest.h>

using namespace citytest;

namespace {

struct Drift {
    CityWorld w;
    game::GetCarController& setup = w.spawnCar(3);
    vehicle::CarController& car = w.carOf(setup);
    game::CarDriftingGame* drift = nullptr;
    double dt = kStep;

    explicit Drift(double fps = 50) : dt(1 / fps) {
        w.frame();
        drift = setup.cardrift.get();
        // Hold the flag where the test puts it: the body stays still on its springs.
        car.setEnabled(false);
    }
    void drive(bool drifting, double seconds) {
        car.driftingNow = drifting;
        w.world.frames(int(std::lround(seconds / dt)), dt);
    }
};

} // namespace

TEST(DriftScoring, PointsGrowWithTheSquareOfTheDriftAndWithTheFrameRate) {
    Drift slow(30), fast(60);
    slow.drive(true, 2);
    fast.drive(true, 2);
    const float slowTwo = slow.drift->currentDriftPoint, fastTwo = fast.drift->currentDriftPoint;
    slow.drive(true, 2);
    fast.drive(true, 2);
    EXPECT_GT(slowTwo, 0);
    EXPECT_NEAR(fastTwo / slowTwo, 2.0, 0.2) << "one tick call per frame";
    EXPECT_GT(fast.drift->currentDriftPoint / fastTwo, 3.0) << "twice the drift, some four times the points";
    // 4 s at 60 frames a second: each frame's tick first runs 0.1 s later, then every second,
    // so 54 ticks have run four times, 60 three times, 60 twice and 60 once.
    EXPECT_EQ(fast.drift->currentDriftPoint, 54 * 4 + 60 * 3 + 60 * 2 + 60);
}

TEST(DriftScoring, AFinishedDriftBanksFiveMoneyPerHundredPointsFractionsIncluded) {
    Drift d;
    d.drive(true, 2.5);
    const float points = d.drift->currentDriftPoint;
    ASSERT_GT(points, 0);
    EXPECT_EQ(d.drift->earnedMoney, points / 100.0f * 5.0f);
    EXPECT_TRUE(d.w.pointText->object().activeSelf());
    d.drive(false, 0.02);
    EXPECT_EQ(d.drift->totalMoney, points / 100.0f * 5.0f);
    EXPECT_EQ(d.drift->totalDriftPoint, points);
    EXPECT_EQ(d.drift->currentDriftPoint, 0);
    EXPECT_FALSE(d.w.pointText->object().activeSelf());
    EXPECT_FALSE(d.w.moneyText->object().activeSelf());
    EXPECT_FALSE(d.drift->isInvoking("AddDriftPoint")) << "every tick is cancelled";
    d.drive(false, 3);
    EXPECT_EQ(d.drift->totalDriftPoint, points);
}

TEST(DriftScoring, TheTextsShowCeilingsFromTheFirstPoint) {
    Drift d;
    d.drive(true, 0.02);
    EXPECT_FALSE(d.w.pointText->object().activeSelf()) << "nothing to show before the first point";
    while (d.drift->currentDriftPoint < 1) d.drive(true, 0.02);
    ASSERT_EQ(d.drift->currentDriftPoint, 1);
    d.drive(true, 0.02); // the texts are written before the frame's ticks run
    EXPECT_TRUE(d.w.pointText->object().activeSelf());
    EXPECT_EQ(d.w.pointText->text, "Drift \n +1");
    EXPECT_EQ(d.w.moneyText->text, "1$") << "0.05 money shows as 1";
}

TEST(DriftScoring, ACollisionWipesTheDriftAndFlashesThePointsRed) {
    Drift d;
    d.drive(true, 2);
    ASSERT_GT(d.drift->currentDriftPoint, 10);
    d.drift->onCollisionEnter({});
    EXPECT_EQ(d.drift->currentDriftPoint, 0);
    EXPECT_EQ(d.drift->earnedMoney, 0);
    EXPECT_EQ(d.w.pointText->color, engine::Color::red());
    d.drive(true, 0.4);
    EXPECT_EQ(d.w.pointText->color, engine::Color::red());
    EXPECT_GT(d.drift->currentDriftPoint, 0) << "the ticks keep counting while the car still drifts";
    d.drive(true, 0.2);
    EXPECT_EQ(d.w.pointText->color, engine::Color::white());
    d.drift->onCollisionEnter({});
    d.drive(false, 0.02);
    EXPECT_EQ(d.drift->totalMoney, 0) << "a wiped drift banks nothing";
}

TEST(DriftScoring, OnlyOneDriftOfTenThousandPointsAchievesTheMission) {
    Drift d;
    for (int i = 0; i < 2; ++i) {
        d.drive(true, 0.02);
        d.drift->currentDriftPoint = 6000;
        d.drive(false, 0.02);
    }
    EXPECT_EQ(d.drift->totalDriftPoint, 12000);
    EXPECT_EQ(d.w.prefs().getInt("MissionDriftGame"), 0) << "the sum of drifts does not count";
    d.drive(true, 0.02);
    d.drift->currentDriftPoint = 10000;
    d.drive(true, 0.02);
    EXPECT_EQ(d.w.prefs().getInt("MissionDriftGame"), 1);
}

TEST(DriftScoring, ACollisionThroughThePhysicsReachesTheScorer) {
    CityWorld w;
    auto& setup = w.spawnCar(3);
    w.run(0.5);
    SceneObject& wall = w.world.createObject("Wall");
    wall.setPosition({0, 1, 6});
    wall.addComponent<engine::BoxCollider>().size = {10, 2, 1};
    w.carOf(setup).body()->setVelocity({0, 0, 12});
    bool hit = false;
    for (int i = 0; i < 100 && !hit; ++i) {
        w.frame();
        hit = w.pointText->color == engine::Color::red();
    }
    EXPECT_TRUE(hit);
}
