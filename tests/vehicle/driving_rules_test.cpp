// The controller's exact rules, at their edges: the drifting flag, the fuel step, the pedals
// the gearbox, and the dashboard's gear label.
#include "platform/vehicle/dashboard_gauges.h"
#include "platform/vehicle/driving_rules.h"
#include "platform/vehicle/drivetrain.h"
#include "platform/vehicle/handling_presets.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using namespace vehicle;

// Checks the driving rules by calling them directly with chosen numbers, without a world or
// physics. The flag, fuel and pedal rules take the previous state as an argument, so each case
// stands alone. Drivetrain instead keeps its gear, shift and engine speed between calls, so its
// tests advance it in 0.02 s steps and the order of those steps matters. Shift speeds are worked
// out from the default gearbox's own fields, so they move along when it is retuned.
TEST(DriftingFlag, FollowsTheSlipSpeedAndReverseRule) {
    struct Case { bool before; float slip; float kmh; bool reversing; bool after; const char* why; };
    const Case cases[] = {
        {false, 0.26f, 40, false, true, "slide above 10 km/h"},
        {false, -0.26f, 40, false, true, "either slip direction"},
        {true, 0.25f, 40, false, false, "0.25 is not a slide"},
        {true, -0.25f, 40, false, false, "nor is -0.25"},
        {false, 0.9f, 40, true, false, "never while reversing"},
        {true, 0.9f, 40, true, false, "reversing clears it"},
        {true, 0.9f, 10, false, true, "at 10 km/h the flag holds"},
        {false, 0.9f, 10, false, false, "... either way"},
        {true, 0.9f, 3, true, true, "slow: held even in reverse"},
        {false, 0.9f, 10.01f, false, true, "just above 10 km/h"},
        {true, 0.1f, 5, false, false, "no slide clears it at any speed"},
    };
    // The previous flag matters only for a slide at 10 km/h or less: slip 0.9 at 10 returns
    // whatever went in, while at 10.01 it returns true unless reversing.
    for (const Case& c : cases)
        EXPECT_EQ(nextDriftingFlag(c.before, c.slip, c.kmh, c.reversing), c.after) << c.why;
}

// The first call burns 0.5 * 0.5 * 0.02 = 0.005, leaving 49.995. The second would burn 0.014 with
// only 0.001 left, so it stops at 0. The third burns nothing at 0 rpm, so the capacity alone
// brings 130 down to 100.
TEST(FuelStep, BurnsRpmOver10000TimesRateTimesStepAndStaysInTheTank) {
    EXPECT_FLOAT_EQ(fuelAfterStep(50, 5000, 0.5f, 0.02f, 100), 50 - 5000 / 10000.0f * 0.5f * 0.02f);
    EXPECT_FLOAT_EQ(fuelAfterStep(0.001f, 7000, 1, 0.02f, 100), 0) << "never below empty";
    EXPECT_FLOAT_EQ(fuelAfterStep(130, 0, 1, 0.02f, 100), 100) << "never above the capacity";
}

// Speed is signed, but throttle and brake are not: direction is carried by `reverse` alone, so
// -0.5 when nearly stopped gives throttle 0.5 with reverse set.
TEST(Pedals, BackwardBrakesWhileRollingForwardThenReverses) {
    struct Case { float vertical; float forwardSpeed; bool wasReversing; float throttle; float brake; bool reverse; };
    const Case cases[] = {
        {1, 5, false, 1, 0, false},
        {-1, 5, false, 0, 1, false},     // still rolling forward: brake
        {-0.5f, 0.5f, false, 0.5f, 0, true}, // nearly stopped: reverse
        {-1, -3, true, 1, 0, true},      // reversing on
        {1, -3, true, 0, 1, true},       // rolling back: forward brakes first
        {1, -0.2f, true, 1, 0, false},   // then drives forward
        {0, -3, true, 0, 0, true},       // no pedal keeps the direction
    };
    for (const Case& c : cases) {
        const Pedals p = pedalsFromVertical(c.vertical, c.forwardSpeed, c.wasReversing);
        EXPECT_FLOAT_EQ(p.throttle, c.throttle) << c.vertical << " at " << c.forwardSpeed;
        EXPECT_FLOAT_EQ(p.brake, c.brake) << c.vertical << " at " << c.forwardSpeed;
        EXPECT_EQ(p.reverse, c.reverse) << c.vertical << " at " << c.forwardSpeed;
    }
}

TEST(Drivetrain, TorqueCurvePeaksWhereSetAndCutsAtTheLimiter) {
    const EngineCurve e;
    EXPECT_FLOAT_EQ(engineTorqueAt(e, e.peakTorqueRPM), e.maxTorque);
    // The 3000, 5000 and 6500 rpm here are fixed, so these two checks depend on the shape of the
    // default curve, and retuning its peak can break them.
    EXPECT_LT(engineTorqueAt(e, e.idleRPM), engineTorqueAt(e, 3000));
    EXPECT_LT(engineTorqueAt(e, 6500), engineTorqueAt(e, 5000));
    EXPECT_EQ(engineTorqueAt(e, e.maxRPM + 1), 0);
}

TEST(Drivetrain, ShiftsOnRoadSpeedNotWheelspinAndSettlesBeforeShiftingBack) {
    const EngineCurve e;
    const GearboxSpec box;
    Drivetrain d;
    // Dividing engine rpm by the overall ratio gives wheel rpm: with a ratio of 12, for instance,
    // 6000 at the engine is 500 at the wheels.
    const float roadAtShift = box.shiftUpRPM / (box.ratios[0] * box.finalDrive);
    // The wheels alone would put first gear at twice the shift point, the road at half of it.
    // Gears count from 0 here, so 0 is first.
    d.step(e, box, roadAtShift * 2, roadAtShift * 0.5f, 1, false, 1, 0.02f);
    EXPECT_EQ(d.gear(), 0) << "spinning wheels are no reason to shift up";
    d.step(e, box, roadAtShift * 1.05f, roadAtShift * 1.05f, 1, false, 1, 0.02f);
    EXPECT_EQ(d.gear(), 1);
    EXPECT_TRUE(d.shifting());
    // Only one step after the shift began, so even a floored pedal gives no torque.
    EXPECT_EQ(d.step(e, box, roadAtShift, roadAtShift, 1, false, 1, 0.02f).wheelTorque, 0) << "no drive mid-shift";
    // Half a second at a crawl with no pedal: slow enough for first, but too soon after the last
    // shift. The further second below lets the change through.
    for (int i = 0; i < 25; ++i) d.step(e, box, 20, 20, 0, false, 1, 0.02f);
    EXPECT_EQ(d.gear(), 1) << "no shifting straight back";
    for (int i = 0; i < 50; ++i) d.step(e, box, 20, 20, 0, false, 1, 0.02f);
    EXPECT_EQ(d.gear(), 0);
}

TEST(Drivetrain, ShiftPointsFollowThePedalAndAFlooredPedalKicksDown) {
    const EngineCurve e;
    const GearboxSpec box;
    // Road speed that puts first gear at `rpm`.
    const auto road = [&](float rpm) { return rpm / (box.ratios[0] * box.finalDrive); };
    struct Case {
        float pedal, rpm;
        int gear;
    };
    // The first and third cases share a road speed and differ only in the pedal: 100 rpm past the
    // light shift point changes up at 0.15 but stays in first at 1.0.
    for (const Case c : {Case{0.15f, box.lightShiftUpRPM + 100, 1}, Case{0.15f, box.lightShiftUpRPM - 100, 0},
                         Case{1.0f, box.lightShiftUpRPM + 100, 0}, Case{1.0f, box.shiftUpRPM + 100, 1},
                         Case{0.55f, (box.lightShiftUpRPM + box.shiftUpRPM) / 2 + 150, 1}}) {
        // A new drivetrain for each case, so that no gear or recent shift carries over from the
        // one before.
        Drivetrain d;
        d.step(e, box, road(c.rpm), road(c.rpm), c.pedal, false, 1, 0.02f);
        EXPECT_EQ(d.gear(), c.gear) << "pedal " << c.pedal << " at " << c.rpm << " rpm";
    }
    // Cruising in second on a light pedal: flooring it drops to first, and easing off again
    // does not shift straight back up.
    Drivetrain d;
    const float cruise = road(box.lightShiftUpRPM + 100);
    d.step(e, box, cruise, cruise, 0.15f, false, 1, 0.02f);
    ASSERT_EQ(d.gear(), 1);
    // Two seconds, so the upshift and the wait after it are over before the pedal goes down.
    for (int i = 0; i < 100; ++i) d.step(e, box, cruise, cruise, 0.15f, false, 1, 0.02f);
    for (int i = 0; i < 10; ++i) d.step(e, box, cruise, cruise, 1.0f, false, 1, 0.02f);
    EXPECT_EQ(d.gear(), 0) << "kick-down";
    // The same speed and pedal shifted up at once from a fresh start; for these 0.2 s the recent
    // kick-down must hold first gear.
    for (int i = 0; i < 10; ++i) d.step(e, box, cruise, cruise, 0.15f, false, 1, 0.02f);
    EXPECT_EQ(d.gear(), 0) << "no hunting";
}

TEST(Drivetrain, ReverseDrivesBackwardsAndNoFuelStopsTheEngine) {
    const EngineCurve e;
    const GearboxSpec box;
    Drivetrain d;
    EXPECT_LT(d.step(e, box, 0, 0, 1, true, 1, 0.02f).wheelTorque, 0);
    // The argument before the time step tells whether there is fuel: 0 stops the engine within
    // this one step, though the pedal is floored.
    const DrivetrainOutput dry = d.step(e, box, 0, 0, 1, false, 0, 0.02f);
    EXPECT_EQ(dry.wheelTorque, 0);
    EXPECT_FALSE(d.running());
    // The engine speed may take time to run down, so it gets two seconds before it is read.
    for (int i = 0; i < 100; ++i) d.step(e, box, 0, 0, 1, false, 0, 0.02f);
    EXPECT_NEAR(d.rpm(), 0, 1) << "a standing car with a dry tank does not idle";
}

TEST(HandlingPresets, DriftSlidesOnHandbrakeAndPowerAndSteersFurtherThanEverydayAndSporty) {
    const HandlingPreset& everyday = handlingPreset(kEverydayPreset);
    const HandlingPreset& drift = handlingPreset(kDriftPreset);
    const HandlingPreset& sporty = handlingPreset(kSportyPreset);
    EXPECT_LT(drift.handbrakeRearGrip, everyday.handbrakeRearGrip);
    EXPECT_GT(drift.tractionHeadroom, everyday.tractionHeadroom);
    // Compares the balance of rear to front grip rather than rear grip alone, since a preset may
    // change both ends.
    EXPECT_LT(drift.rearGrip / drift.frontGrip, everyday.rearGrip / everyday.frontGrip);
    EXPECT_GT(drift.maxSteerAngle, everyday.maxSteerAngle);
    EXPECT_GT(sporty.rearGrip, everyday.rearGrip);
    EXPECT_LT(sporty.highSpeedSteerAngle, everyday.highSpeedSteerAngle);
    // Compares addresses: a number outside the presets, above or below, must give the everyday
    // object itself, not an equal copy.
    EXPECT_EQ(&handlingPreset(7), &everyday) << "an unknown number drives like the everyday preset";
    EXPECT_EQ(&handlingPreset(-1), &everyday);
}

// Numbering differs from Drivetrain::gear(): 0 is neutral and 1 is first here, while there 0 is
// first, so that value needs converting before it is shown.
TEST(DashboardGauges, TheGearShowsReverseNeutralOrTheGearNumber) {
    for (const auto& [gear, label] : std::vector<std::pair<int, std::string>>{{-1, "R"}, {0, "N"}, {1, "1"}, {6, "6"}})
        EXPECT_EQ(gearLabel(gear), label);
}
