// Free-roam drift scoring: the points of a drift grow with the pile of ticks, whatever the frame rate; a finished
// drift banks 5 money per 100 points, a collision wipes the drift, and one drift of 10000
// points achieves the drift mission.
#include "city_world.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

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

TEST(DriftScoring, PointsGrowWithTheSquareOfTheDriftTheSameAtAnyFrameRate) {
    // 4 s of drifting as one tick a frame at 60 frames a second scored it: each tick first runs
    // 0.1 s after it starts, then every second, so 54 ticks ran four times, 60 three times, 60
    // twice and 60 once.
    constexpr float kAtSixty = 54 * 4 + 60 * 3 + 60 * 2 + 60;
    for (double fps : {24.0, 30.0, 50.0, 60.0, 120.0, 144.0}) {
        Drift d(fps);
        d.drive(true, 2);
        const float two = d.drift->currentDriftPoint;
        d.drive(true, 2);
        EXPECT_NEAR(d.drift->currentDriftPoint, kAtSixty, kAtSixty * 0.02f) << fps << " frames a second";
        EXPECT_GT(d.drift->currentDriftPoint / two, 3.0) << "twice the drift, some four times the points";
    }
}

namespace {
// Slides as a real car does at the edge of a drift: held on, except for single physics steps.
struct SlideWithBreaks : engine::Component {
    vehicle::CarController* car = nullptr;
    int step = 0;
    std::vector<int> breaks;
    void onFixedStep() override {
        ++step;
        car->driftingNow = std::find(breaks.begin(), breaks.end(), step) == breaks.end();
    }
};
} // namespace

TEST(DriftScoring, ABreakOfOneStepEndsTheDriftAtEveryFrameRate) {
    std::vector<float> banked;
    for (double fps : {24.0, 30.0, 60.0, 144.0}) {
        Drift d(fps);
        engine::registerType<SlideWithBreaks>(d.w.world.registry(), "SlideWithBreaks");
        auto& slide = d.car.object().addComponent<SlideWithBreaks>();
        slide.car = &d.car;
        slide.breaks = {38, 76}; // three drifts of about 0.75 s
        d.w.world.frames(int(std::lround(1.6 * fps)), 1 / fps);
        slide.setEnabled(false);
        d.drive(false, 0.1);
        banked.push_back(d.drift->totalDriftPoint);
    }
    for (size_t i = 1; i < banked.size(); ++i) EXPECT_NEAR(banked[i], banked[0], banked[0] * 0.02f) << "frame rate " << i;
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
    ASSERT_LE(d.drift->currentDriftPoint, 2) << "the first ticks";
    const int shown = int(d.drift->currentDriftPoint);
    EXPECT_TRUE(d.w.pointText->object().activeSelf());
    EXPECT_EQ(d.w.pointText->text, "Drift \n +" + std::to_string(shown));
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
