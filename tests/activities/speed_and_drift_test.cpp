// The speed camera of the first city passed at and below its threshold, the result lines, and
// the drift challenge offered, accepted, won and lost.
#include "activity_city.h"
#include "game/activities/drift_challenge.h"
#include "game/activities/speed_checker.h"

using namespace activitytest;
using engine::Ref;
using engine::SceneObject;

namespace {

TEST(SpeedResult, LinesOfAWinAndALoss) {
    // 87.9 tells truncation from rounding, which would show 88.
    const auto win = game::SpeedResultTexts::of(true, 87.9f, 500);
    EXPECT_EQ(win.winText, "WIN JOBS");
    EXPECT_EQ(win.winSpeed, "SPEED :87 KPH") << "truncated toward zero";
    EXPECT_EQ(win.moneyText, "500$");
    // Joining the strings checks in one go that each is empty.
    EXPECT_EQ(win.loseText + win.loseSpeed, "");
    const auto loss = game::SpeedResultTexts::of(false, 0, 500);
    EXPECT_EQ(loss.winText + loss.winSpeed + loss.moneyText, "");
    EXPECT_EQ(loss.loseText, "LOSE JOBS");
    EXPECT_EQ(loss.loseSpeed, "SPEED :0 KPH");
}

TEST(SpeedChecker, AFastPassWinsAndTheCameraGoesASlowOneLosesAndMayTryAgain) {
    ActivityCity city;
    // A Ref, since the win at the end removes the checker and the test must notice it. The panel's
    // plain pointer is used only before that.
    Ref<game::SpeedChecker> checker = &city.on<game::SpeedChecker>("SpeedCamera");
    const engine::Vec3 gate = checker->object().position();
    SceneObject* panel = checker->SpeedCanvas.get();
    const int before = city.money();

    // The camera spans the north-south road at x = 15: 50 km/h is below its 80.
    city.drive(gate + engine::Vec3{0, 0, -15}, 0, 50);
    // 50 km/h is about 13.9 units a second: the camera 15 units ahead is reached in some 1.1 s,
    // and the rest of the time carries the car beyond it.
    city.run(1.5);
    EXPECT_TRUE(panel->activeSelf());
    EXPECT_EQ(checker->LoseText->text, "LOSE JOBS");
    // Tests just the start of the line, because the measured speed depends on how the car has
    // rolled.
    EXPECT_EQ(checker->LoseSpeed->text.rfind("SPEED :", 0), 0u);
    EXPECT_EQ(checker->WinText->text, "");
    EXPECT_EQ(city.money(), before);
    city.run(3);
    EXPECT_FALSE(panel->activeSelf()) << "the result clears after DestroyTime";
    EXPECT_EQ(checker->LoseText->text, "");

    city.drive(gate + engine::Vec3{0, 0, -15}, 0, 100);
    // At 100 km/h the 15 units take about 0.54 s, so the result is read after the pass but before
    // the camera is removed.
    city.run(0.8);
    EXPECT_EQ(checker->WinText->text, "WIN JOBS");
    EXPECT_EQ(checker->MoneyText->text, "500$");
    // The starting sum was read before the lost pass, so this also shows that losing cost nothing.
    EXPECT_EQ(city.money(), before + 500) << "one pass pays once";
    city.run(3);
    EXPECT_FALSE(checker) << "a won camera is removed";
}

TEST(SpeedChecker, ExactlyTheThresholdWinsAndASecondWinBeforeTheRemovalPaysAgain) {
    ActivityCity city;
    city.park();
    city.frames(2);
    auto& checker = city.on<game::SpeedChecker>("SpeedCamera");
    const int before = city.money();
    // Straight through the hooks, with the threshold set to what the dashboard reads.
    city.car->object().getComponent<engine::Rigidbody>()->setVelocity({0, 0, 20});
    // Takes the threshold from the same reading the checker uses, so the two are equal however the
    // speed is computed. 20 units a second is about 72 km/h.
    checker.SpeedCheck = checker.inputs->currentSpeed();
    // With a threshold of 0 a standing car would win too, and the test would prove nothing.
    ASSERT_GT(checker.SpeedCheck, 0);
    // No frame runs between the two passes, so the removal due after the first win cannot come
    // before the second.
    for (int pass = 0; pass < 2; ++pass) {
        checker.onTriggerEnter(city.carBody());
        checker.onTriggerExit(city.carBody());
    }
    EXPECT_EQ(checker.WinText->text, "WIN JOBS");
    EXPECT_EQ(city.money(), before + 2 * checker.AddMoney);
}

TEST(SpeedTestCanvas, ShowsTheLinesItIsGivenAndGoesAfterThreeSeconds) {
    ActivityCity city;
    Ref<SceneObject> panel = &city.place("SpeedTestCanvas", engine::Vec3{0});
    auto* canvas = panel->getComponent<game::SpeedTestCanvas>();
    canvas->show(game::SpeedResultTexts::of(false, 42.5f, 500));
    EXPECT_EQ(canvas->LoseSpeed->text, "SPEED :42 KPH");
    // The amount of 500 was passed in, but a loss leaves its line empty.
    EXPECT_EQ(canvas->MoneyText->text, "");
    // 2.9 s and then 0.2 s more bracket the 3 s limit from both sides.
    city.run(2.9);
    EXPECT_TRUE(panel);
    city.run(0.2);
    EXPECT_FALSE(panel);
}

// ---- drift challenge: the zone and the car's challenge script, driven through their hooks so
// the drift flag and the clock are the test's.
struct Challenge : ActivityCity {
    // These references are bound after the base constructor has loaded the city and found the car.
    // Once a challenge is won the zone is removed, and `zone` must not be used any more.
    game::DriftSpawnController& zone = on<game::DriftSpawnController>("DriftZone");
    game::CarDrifting& drift = *car->object().getComponent<game::CarDrifting>();
    engine::Collider& body = carBody();

    // Parks the car away from the zone, so its hooks run when a test calls them.
    Challenge() {
        park();
        frames(2);
    }
    // Accepts in the zone, stays a moment (the clock keeps restarting), and drives out.
    void accept(float target) {
        // Set before the offer, so the whole try runs against this target.
        zone.driftpoint = target;
        zone.onTriggerStay(body);
        // Answer 1 accepts and 2 declines; the stay before it has made the offer.
        zone.MissionDrift(1);
        // Half a second of staying, one call a frame as the physics would make it. The exit below
        // then stops the restarts and lets the clock run down.
        for (int i = 0; i < 30; ++i) {
            zone.onTriggerStay(body);
            frames(1);
        }
        zone.onTriggerExit(body);
    }
    engine::Text& text(const char* name) { return on<engine::Text>(name); }
    int preset() { return vehicle::settingsOf(*world).selectedPreset; }
};

TEST(DriftChallenge, OfferedInTheZoneAndRestartedUntilTheCarLeaves) {
    Challenge c;
    c.zone.onTriggerStay(c.body);
    EXPECT_TRUE(c.zone.CanvasPanel->activeSelf()) << "the offer";
    EXPECT_EQ(c.drift.objename, "DriftZone");
    c.zone.MissionDrift(2);
    c.zone.onTriggerStay(c.body);
    EXPECT_FALSE(c.zone.CanvasPanel->activeSelf()) << "declined";
    c.zone.onTriggerExit(c.body);
    EXPECT_EQ(c.zone.driftindex, 0) << "leaving clears the answer";

    c.zone.onTriggerStay(c.body);
    c.zone.MissionDrift(1);
    for (int i = 0; i < 60; ++i) {
        c.zone.onTriggerStay(c.body);
        c.frames(1);
    }
    // After 60 frames just the last one has been counted, so a sixtieth of a second is missing;
    // without the restarts it would be a full second.
    EXPECT_NEAR(c.drift.time, c.zone.newtime - kFrame, 1e-4) << "the clock restarts while in the zone";
    EXPECT_EQ(c.drift.totalDriftPoint, 0);
    EXPECT_EQ(c.preset(), vehicle::kDriftPreset);
    EXPECT_TRUE(c.text("TimeLeft_Text").enabled());
}

TEST(DriftChallenge, WonPaysAndRemovesTheZoneLostCostsNothingAndTheZoneStays) {
    {
        Challenge c;
        c.accept(0); // exactly the target: 0 points against 0
        const int before = c.money();
        // The duration is read from the zone before the run that removes it. The extra 0.2 s makes
        // sure the clock has reached its end.
        c.run(c.zone.newtime + 0.2);
        EXPECT_EQ(c.money(), before + c.drift.MissionMoneyDolar);
        EXPECT_EQ(c.text("Win_Text").text, "Win");
        EXPECT_TRUE(c.on<engine::Image>("PanelWin").enabled());
        EXPECT_EQ(c.text("Total_Money_Win").text, std::to_string(c.drift.MissionMoneyDolar));
        EXPECT_EQ(c.world->find("DriftZone"), nullptr) << "a won zone is gone";
        EXPECT_EQ(c.preset(), vehicle::kEverydayPreset);
        // The result appeared up to 0.2 s before this run, so 4.1 s is enough to pass its 4 s.
        c.run(4.1);
        EXPECT_FALSE(c.on<engine::Image>("PanelWin").enabled()) << "the result shows for 4 s";
    }
    {
        Challenge c;
        c.accept(1000);
        // A short drift: its points count once it ends.
        c.car->driftingNow = true;
        for (int i = 0; i < 60; ++i) {
            // Set again on every round, so the challenge sees a drift whatever the previous frame
            // did to the flag.
            c.car->driftingNow = true;
            c.drift.onUpdate();
            c.world->frame(kFrame);
        }
        const int before = c.money();
        // The loop has already used at least a second of the try, so running its full length goes
        // past the end while the result is still showing.
        c.run(c.zone.newtime);
        EXPECT_EQ(c.money(), before);
        EXPECT_EQ(c.text("Win_Text").text, "Lose");
        EXPECT_FALSE(c.text("Total_Money_Win").enabled());
        EXPECT_NE(c.world->find("DriftZone"), nullptr) << "a lost zone can be tried again";
    }
}

TEST(DriftChallenge, TheClockShowsHalvesToEvenAndTurnsRedAtFive) {
    Challenge c;
    c.accept(1000);
    auto& left = c.text("TimeLeft_Text");
    // Drifting() takes one frame off the clock before showing it, so each time below is set one
    // frame higher: 2.5 + dt is shown as 2.5 rounded to "2", and 3.5 + dt as "4".
    const float dt = float(c.world->time().deltaTime());
    for (auto [seconds, shown] : {std::pair{2.5f, "2"}, {3.5f, "4"}, {7.4f, "7"}}) {
        c.drift.time = seconds + dt;
        c.drift.Drifting();
        EXPECT_EQ(left.text, c.drift.timeLeft + shown) << seconds;
    }
    // The values of 2.5 and 3.5 above were already in the red range, so the colour is reset before
    // the limit is tested from above.
    left.color = engine::Color::white();
    c.drift.time = 6 + dt;
    c.drift.Drifting();
    EXPECT_EQ(left.color, engine::Color::white());
    c.drift.time = 5 + dt;
    c.drift.Drifting();
    EXPECT_EQ(left.color, engine::Color::red()) << "red at 5 s left";
    // The zone starting the next try, as on acceptance: the clock is white again.
    c.drift.driftModeOn = true;
    // The clock is still red from the previous check, so white can only come from this call.
    c.drift.CheckUINew();
    EXPECT_EQ(left.color, engine::Color::white()) << "a new try starts with a white clock";
}

} // namespace

namespace {

// Each city's offer panel states its own zone's target and time, as the player reads it.
TEST(DriftChallenge, EveryZoneOffersItsOwnTargetAndTime) {
    for (const char* scene : {"FreeCityMode1", "FreeCityMode2", "FreeCityMode3"}) {
        SCOPED_TRACE(scene);
        ActivityCity city(scene);
        auto& zone = city.on<game::DriftSpawnController>("DriftZone");
        engine::SceneObject* rule = zone.CanvasPanel->findChild("Rule");
        ASSERT_NE(rule, nullptr);
        // Builds the sentence from the zone's own fields, so changing a target or time without its
        // panel fails here. A target of 1500 in 60 s would read "Drift 1500 points in 60 seconds".
        const std::string expected = "Drift " + std::to_string(std::lround(zone.driftpoint)) + " points in " +
                                     std::to_string(std::lround(zone.newtime)) + " seconds";
        EXPECT_EQ(rule->getComponent<engine::Text>()->text, expected);
    }
}

} // namespace
