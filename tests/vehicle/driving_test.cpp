// Driving on the wheel colliders: acceleration and the km/h reading, gears, braking into
// reverse, the handbrake, top speed, boost, and the presets' grip and steering.
#include "car_world.h"

#include <gtest/gtest.h>

using namespace vehicle;
using namespace vehicle::testing;

namespace {
// A trigger script as the city's pickups write them: the car controller is looked up on the
// entering collider's object or its parents.
struct CaptureProbe : engine::Component {
    // Doubles as the "car inside" flag: an enter fills it when it is null, and an exit with a car
    // sets it back to null.
    CarController* captured = nullptr;
    int enters = 0, exits = 0;
    float speedOnEntry = 0;
    // Once a car is held the lookup is skipped, so a further enter by whatever collider counts
    // again and rereads the held car's speed. The counters follow colliders, not cars: a test can
    // rely on enters > 0, not on exactly 1.
    void onTriggerEnter(engine::Collider& other) override {
        if (!captured) captured = other.object().getComponentInParent<CarController>();
        if (captured) { ++enters; speedOnEntry = captured->speed; }
    }
    // The leaving collider is looked up afresh, so one without a car above it changes nothing. The
    // first car collider to leave clears the capture, even if another is still inside.
    void onTriggerExit(engine::Collider& other) override {
        if (other.object().getComponentInParent<CarController>()) { captured = nullptr; ++exits; }
    }
};
} // namespace

TEST(Driving, AcceleratesOnFlatGroundReportingBodySpeedTimes3_6AndShiftsUp) {
    CarWorld w;
    CarController& car = w.spawnPlayer();
    w.input().setAxis("Vertical", 1);
    float lastSpeed = 0;
    for (int second = 1; second <= 6; ++second) {
        w.run(1.0);
        // 10 m/s must read as 36 km/h. The comparison allows only rounding error, so a reading
        // left over from an earlier physics step would fail while the car is still gaining speed.
        EXPECT_FLOAT_EQ(car.speed, glm::length(car.body()->velocity()) * 3.6f) << "after " << second << " s";
        EXPECT_GT(car.speed, lastSpeed) << "still gaining at " << second << " s";
        lastSpeed = car.speed;
    }
    EXPECT_GT(car.speed, 60.0f);
    EXPECT_GE(car.currentGear, 1);
    EXPECT_LE(car.engineRPM, car.maxEngineRPM + 200);
    EXPECT_GT(forwardSpeed(car), 0);
    // The car sets off along +z, where the other tests put their wall and trigger, so x is purely
    // sideways drift.
    EXPECT_NEAR(car.object().position().x, 0, 0.5f) << "a straight run stays straight";
}

TEST(Driving, BackwardBrakesToAStopThenReverses) {
    CarWorld w;
    CarController& car = w.spawnPlayer();
    w.input().setAxis("Vertical", 1);
    w.run(3.0);
    const float cruising = car.speed;
    // Fatal on purpose: the braking checks below mean nothing unless the car is really rolling
    // forward first.
    ASSERT_GT(cruising, 30.0f);

    w.input().setAxis("Vertical", -1);
    // Three steps are too few to stop from over 30 km/h, so this catches the phase where a
    // backward axis still means brake and not reverse.
    w.steps(3);
    EXPECT_GT(car.brakeInput, 0);
    EXPECT_FALSE(car.reversing);
    EXPECT_LT(car.speed, cruising);
    ASSERT_TRUE(w.runUntil(6.0, [&] { return car.reversing; })) << "stopped, then reverse engaged";
    // Read in the step where reversing turned true, so it shows the speed at which the change
    // happens.
    EXPECT_LT(car.speed, 4.0f) << "reverse only engages once nearly stopped";
    w.run(2.0);
    // speed is a length and has no sign; only forwardSpeed can tell that the car is now rolling
    // backwards.
    EXPECT_LT(forwardSpeed(car), -2.0f);
    EXPECT_LE(car.speed, car.maxReverseSpeed + 3);
}

TEST(Driving, HandbrakeHoldsOnlyTheRearWheels) {
    CarWorld w;
    CarController& car = w.spawnPlayer();
    w.input().setKey("space", true);
    w.steps(2);
    // Exactly zero: with neither pedal touched, the front wheels must get no share of the
    // handbrake at all.
    EXPECT_EQ(car.wheel(WheelSlot::FrontLeft)->brakeTorque, 0);
    EXPECT_EQ(car.wheel(WheelSlot::FrontRight)->brakeTorque, 0);
    // At least, not equal, so other braking added on the rear wheels does not break the test.
    EXPECT_GE(car.wheel(WheelSlot::RearLeft)->brakeTorque, car.handbrakeTorque);
    EXPECT_GE(car.wheel(WheelSlot::RearRight)->brakeTorque, car.handbrakeTorque);
    EXPECT_LT(car.wheel(WheelSlot::RearLeft)->sidewaysFriction.stiffness,
              car.wheel(WheelSlot::FrontLeft)->sidewaysFriction.stiffness) << "the rear lets go to start a slide";
}

TEST(Driving, TopSpeedOfTheTemplateIsRespected) {
    CarWorld w;
    CarParams slow;
    slow.topSpeed = 50;
    CarController& car = w.spawnPlayer(slow);
    w.input().setAxis("Vertical", 1);
    w.run(15.0);
    // Both sides are bounded around the limit of 50: a car that stalls far below it fails as well
    // as one that runs more than 4 km/h past it.
    EXPECT_GT(car.speed, 40.0f);
    EXPECT_LT(car.speed, 54.0f);
}

TEST(Driving, BoostBurnsNitrousForMoreSpeedAndTheReserveRefills) {
    // Two separate worlds run the same steps, so the unboosted car is the control for the boosted
    // one and neither can disturb the other.
    CarWorld plain, boosted;
    CarController& a = plain.spawnPlayer();
    CarController& b = boosted.spawnPlayer();
    plain.input().setAxis("Vertical", 1);
    boosted.input().setAxis("Vertical", 1);
    plain.run(5.0);
    boosted.run(5.0);
    // If the runs had already drifted apart here, the later speed gain could not be put down to
    // the boost.
    ASSERT_NEAR(a.speed, b.speed, 0.01f) << "the same car, the same run";
    boosted.input().setKey("left shift", true);
    plain.run(3.0);
    boosted.run(3.0);
    EXPECT_GT(b.speed, a.speed + 4);
    // The reserve starts at 100 and drains by the rate per second: at a rate of 10, three seconds
    // would leave 70. The formula holds only while the reserve does not run dry within the three
    // seconds.
    EXPECT_NEAR(b.nitrous, 100 - b.nitrousUseRate * 3.0f, 1.0f);
    EXPECT_FLOAT_EQ(a.nitrous, 100);

    const float low = b.nitrous;
    boosted.input().setKey("left shift", false);
    boosted.run(1.0);
    // Measured from what was left at release, so it checks the refill rate; a reserve that reached
    // its cap within the second would not fit the sum.
    EXPECT_NEAR(b.nitrous, low + b.nitrousRefillRate * 1.0f, 0.5f);
}

TEST(Driving, PresetSelectionChangesGripAndSteeringOfTheWheels) {
    CarWorld w;
    CarController& car = w.spawnPlayer();
    w.input().setAxis("Horizontal", 1);
    // Selects the preset on a car that already exists, then gives it a second to take over the new
    // grip and turn its wheels to the held steering. The car stands still, so the angle returned
    // is the full lock.
    auto gripAndLock = [&](int preset) {
        w.settings().selectPreset(preset);
        w.run(1.0);
        return std::pair{car.wheel(WheelSlot::RearRight)->sidewaysFriction.stiffness, car.wheel(WheelSlot::FrontLeft)->steerAngle};
    };
    const auto [everydayGrip, everydayLock] = gripAndLock(kEverydayPreset);
    const auto [driftGrip, driftLock] = gripAndLock(kDriftPreset);
    const auto [sportyGrip, sportyLock] = gripAndLock(kSportyPreset);
    EXPECT_LT(driftGrip, everydayGrip);
    EXPECT_GT(sportyGrip, everydayGrip);
    EXPECT_GT(driftLock, everydayLock);
    EXPECT_NEAR(everydayLock, handlingPreset(kEverydayPreset).maxSteerAngle, 0.5f);
}

TEST(Driving, CollisionsDamageTheCarAndARepairRequestMendsIt) {
    CarWorld w;
    engine::SceneObject& wall = w.world.createObject("Wall");
    wall.setPosition({0, 1, 30});
    // Two high and centred at y = 1, the wall stands on the ground; its near face is at z = 29.5.
    // Without a Rigidbody it does not give way.
    wall.addComponent<engine::BoxCollider>().size = {20, 2, 1};
    CarController& car = w.spawnPlayer();
    w.input().setAxis("Vertical", 1);
    ASSERT_TRUE(w.runUntil(10.0, [&] { return car.damage > 0; }));
    EXPECT_LE(car.damage, 100);

    // The remote call reaches the controller by name, as the network will call it.
    const engine::MethodInfo* repair = car.type().method("RepairCarOnline");
    ASSERT_NE(repair, nullptr);
    // Invoking by name needs a resolver for object and asset arguments. This call passes none, so
    // answering null is enough.
    struct NoRefs : engine::RefResolver {
        std::shared_ptr<engine::SceneObject> object(const engine::Json&) const override { return nullptr; }
        std::shared_ptr<engine::Asset> asset(std::type_index, const engine::Json&) const override { return nullptr; }
    } none;
    // Throttle off first, so the car does not push on into the wall and take new damage in the
    // step that repairs it.
    w.input().setAxis("Vertical", 0);
    repair->invoke(car, {}, none);
    // The call only raises the flag. The next step does the mending and lowers the flag again,
    // hence the checks on both sides of it.
    EXPECT_TRUE(car.repairNow);
    w.steps(1);
    EXPECT_EQ(car.damage, 0);
    EXPECT_FALSE(car.repairNow);
}

// What the car felt decides: a light pole or the mission ball barely slows it and costs little,
// a wall stops it and costs a lot.
TEST(Driving, DamageFollowsTheSpeedTheCarLosesNotWhatItHits) {
    // One collision: the obstacle's weight, the speed at impact and the range the damage must fall
    // in, both ends included.
    struct Case {
        const char* what;
        float kmh, mass; // mass 0: a fixed wall
        float least, most;
    };
    for (const Case c : {Case{"pole", 60, 20, 0, 5}, Case{"pole", 90, 20, 0, 8}, Case{"ball", 60, 40, 0, 8},
                         Case{"wall", 60, 0, 25, 100}}) {
        CarWorld w;
        engine::SceneObject& thing = w.world.createObject(c.what);
        if (c.mass > 0) {
            thing.setPosition({0, 0.7f, 20});
            thing.addComponent<engine::BoxCollider>().size = {0.3f, 1.4f, 0.3f};
            thing.addComponent<engine::Rigidbody>().mass = c.mass;
        } else {
            thing.setPosition({0, 1, 20});
            thing.addComponent<engine::BoxCollider>().size = {20, 2, 1};
        }
        CarController& car = w.spawn();
        // The car is launched, not driven: 60 km/h is 16.7 m/s, about 25 m in the 1.5 s below,
        // enough to reach the obstacle at 20 m.
        car.body()->setVelocity(car.object().forward() * (c.kmh / 3.6f));
        w.run(1.5);
        EXPECT_GE(car.damage, c.least) << c.what << " at " << c.kmh << " km/h";
        EXPECT_LE(car.damage, c.most) << c.what << " at " << c.kmh << " km/h";
    }
}

TEST(Driving, ATriggerOnTheRoadCapturesTheCarDrivingThroughAndReadsItsSpeed) {
    CarWorld w;
    engine::registerType<CaptureProbe>(w.world.registry(), "CaptureProbe");
    engine::SceneObject& gate = w.world.createObject("MoneyZone");
    gate.setPosition({0, 1, 25});
    auto& box = gate.addComponent<engine::BoxCollider>();
    box.isTrigger = true;
    box.size = {6, 2, 1};
    auto& probe = gate.addComponent<CaptureProbe>();
    CarController& car = w.spawnPlayer();
    w.input().setAxis("Vertical", 1);
    ASSERT_TRUE(w.runUntil(10.0, [&] { return probe.enters > 0; }));
    EXPECT_EQ(probe.captured, &car);
    EXPECT_GT(probe.speedOnEntry, 20.0f);
    // At more than 20 km/h, 5.6 m/s, three seconds cover over 16 m, ample to clear a box one metre
    // deep.
    ASSERT_TRUE(w.runUntil(3.0, [&] { return probe.exits > 0; }));
    EXPECT_EQ(probe.captured, nullptr);
}

TEST(Driving, WheelsLeftUnsetAreFoundAmongTheChildrenByWhereTheySit) {
    CarWorld w;
    CarController& car = buildCar(w.world, {});
    // Two diagonal corners are remembered before the slots are cleared, so a search that swaps
    // left with right or front with rear returns the wrong pointer for both.
    engine::WheelCollider* rearRight = car.wheel(WheelSlot::RearRight);
    engine::WheelCollider* frontLeft = car.wheel(WheelSlot::FrontLeft);
    car.frontLeftWheel = car.frontRightWheel = car.rearLeftWheel = car.rearRightWheel = nullptr;
    w.run(0.6);
    EXPECT_EQ(car.wheel(WheelSlot::RearRight), rearRight);
    EXPECT_EQ(car.wheel(WheelSlot::FrontLeft), frontLeft);
    w.settings().registerPlayerVehicle(car, true);
    w.input().setAxis("Vertical", 1);
    w.run(2.0);
    EXPECT_GT(car.speed, 10.0f);
}

TEST(Driving, FullThrottleInATightTurnHoldsTheLineAndDriftPresetsLetItGo) {
    auto turn = [](int preset) {
        CarWorld w;
        w.settings().selectPreset(preset);
        CarController& car = w.spawn();
        // The car is not the player's, so it is driven by a direct call; the one call has to hold
        // for the whole four seconds.
        car.drive(1, 0.6f, false, false);
        w.run(4);
        // Turns per minute become the tyre's surface speed in m/s: 600 rpm on a 0.35 m radius is
        // 62.8 rad/s, or 22 m/s. That is 79.2 km/h, so a car doing 75 would show 4.2 km/h of
        // wheelspin.
        const float rearSpin = car.wheel(WheelSlot::RearRight)->rpm() * 2 * 3.14159265f / 60 * car.wheel(WheelSlot::RearRight)->radius;
        return std::pair{car.driftingNow, rearSpin * 3.6f - car.speed};
    };
    const auto [everydayDrifting, everydaySpin] = turn(kEverydayPreset);
    EXPECT_FALSE(everydayDrifting) << "traction control leaves the tyres their cornering grip";
    EXPECT_LT(everydaySpin, 5.0f) << "km/h of wheelspin";
    EXPECT_TRUE(turn(kDriftPreset).first) << "a floored pedal in a turn breaks the tail loose";
}
