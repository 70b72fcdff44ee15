// The chase camera: its smoothing, where it settles behind a standing car, turning the short
// way, a distance that follows at once, a long frame's height, and following the player's car.
#include "city_world.h"
#include "game/city/smooth_damp.h"

#include <gtest/gtest.h>

using namespace citytest;
using game::city::smoothDamp;
using game::city::smoothDampAngle;

// The rate is passed by reference and carries the speed from one call to the next, so each
// smoothed value needs its own variable. The loop covers 200 x 0.02 = 4 seconds, over thirteen
// times the smooth time of 0.3.
TEST(SmoothDamp, EasesWithoutOvershootAndTakesTheShortWayRound) {
    for (float target : {10.0f, -10.0f}) {
        float value = 0, rate = 0;
        float previous = value;
        for (int i = 0; i < 200; ++i) {
            value = smoothDamp(value, target, rate, 0.3f, 0.02f);
            EXPECT_LE(std::abs(target - value), std::abs(target - previous) + 1e-5f) << "step " << i;
            // The sign factor folds both directions into one check: for the target -10, a value of
            // -10.2 becomes 10.2 and fails.
            EXPECT_LE(value * (target > 0 ? 1 : -1), std::abs(target));
            previous = value;
        }
        EXPECT_NEAR(value, target, 1e-3);
    }
    // A step that would pass the target lands on it and stops.
    float rate = 50;
    // At rate 50 a step of 0.1 would cover about 5 units with only 0.1 left to go.
    EXPECT_EQ(smoothDamp(9.9f, 10, rate, 0.3f, 0.1f), 10);
    EXPECT_EQ(rate, 0);
    // From 5 to 355 degrees is 10 degrees back, not 350 forward.
    rate = 0;
    // The result is not wrapped into 0 to 360: 355 is treated as -5, so the angle falls from 5
    // towards -5 and the rate turns negative.
    const float turned = smoothDampAngle(5, 355, rate, 0.3f, 0.02f);
    EXPECT_LT(turned, 5);
    EXPECT_GT(turned, -5);
    EXPECT_LT(rate, 0);
}

namespace {

// Members are initialised in the order they are declared: the world comes first because the
// objects are created in it, and the camera comes before the component added to it.
struct Chase {
    CityWorld w;
    SceneObject& car = w.world.createObject("Car");
    SceneObject& camera = w.world.createObject("Camera");
    game::CarSmoothFollow& follow = camera.addComponent<game::CarSmoothFollow>();

    Chase() {
        car.setPosition({10, 1, 20});
        car.setEulerAngles({0, 5, 0});
        follow.target = &car;
    }
    void frames(int n, double dt = kStep) { w.world.frames(n, dt); }
};

// Takes x before z, so that 0 degrees points along +z and 90 along +x, the same sense as the yaw
// of a car. The result lies between -180 and 180.
float headingDegrees(const engine::Vec3& from, const engine::Vec3& to) {
    return std::atan2(to.x - from.x, to.z - from.z) * 57.29578f;
}

} // namespace

TEST(ChaseCamera, SettlesTwentyBehindAndFiveAboveAStandingCar) {
    Chase c;
    c.frames(600);
    // The offset turns with the car's heading of 5 degrees, which puts the camera near x 8.26, z
    // 0.08. The height is checked apart: 1 for the car plus 5.
    const engine::Vec3 behind = c.car.position() - engine::quatFromEulerDegrees({0, 5, 0}) * engine::Vec3(0, 0, 20);
    EXPECT_NEAR(c.camera.position().x, behind.x, 0.05);
    EXPECT_NEAR(c.camera.position().z, behind.z, 0.05);
    EXPECT_NEAR(c.camera.position().y, 6, 0.05);
    // Looking at the car's origin.
    const engine::Vec3 toCar = glm::normalize(c.car.position() - c.camera.position());
    EXPECT_NEAR(glm::dot(c.camera.forward(), toCar), 1, 1e-4);
}

TEST(ChaseCamera, TurnsTheShortWayWhenTheCarCrossesNorth) {
    Chase c;
    // Lets the camera settle at heading 5 first, so that the turn to 355 has to pass through 0.
    c.frames(300);
    c.car.setEulerAngles({0, 355, 0});
    float previous = c.camera.eulerAngles().y;
    for (int i = 0; i < 60; ++i) {
        c.frames(1);
        const float now = c.camera.eulerAngles().y;
        // Always between 355 and 5 through 0, never round through 180.
        EXPECT_TRUE(now <= 5.01f || now >= 354.99f) << now;
        previous = now;
    }
    EXPECT_NEAR(previous, 355, 0.5);
}

TEST(ChaseCamera, DistanceWithoutSmoothTimeFollowsAtOnceAndGrowsWithSpeed) {
    Chase c;
    c.frames(2);
    EXPECT_NEAR(c.follow.usedDistance, 20, 0.01) << "distanceSnapTime 0 follows practically at once";
    auto& body = c.car.addComponent<engine::Rigidbody>();
    // Without gravity the body does not fall, so its speed stays at the 10 that the distances are
    // worked out from: 20 + 10 x 0.5 = 25.
    body.useGravity = false;
    body.setVelocity({0, 0, 10});
    c.follow.parentRigidbody = &body;
    c.follow.distanceMultiplier = 0.5f;
    c.frames(2);
    EXPECT_NEAR(c.follow.usedDistance, 25, 0.05);
    // 400 + 5 = 405; smoothing the distance as an angle would bring it to 45.
    c.follow.distance = 400;
    c.frames(2);
    EXPECT_NEAR(c.follow.usedDistance, 405, 0.5) << "a far distance is reached, not wrapped round 360";
}

TEST(ChaseCamera, ALongFrameTakesTheHeightStraightToTheWantedHeight) {
    Chase c;
    c.follow.heightDamping = 4;
    c.camera.setPosition({0, 50, 0});
    // The wanted height is 1 + 5 = 6. An uncapped blend from 50 would overshoot to 50 - 1.2 x 44 =
    // -2.8.
    c.frames(1, 0.3); // 4 x 0.3 > 1
    EXPECT_FLOAT_EQ(c.camera.position().y, 6);
}

TEST(ChaseCamera, WithoutATargetItFollowsThePlayersCar) {
    CityWorld w;
    auto& camera = w.world.createObject("Main Camera").addComponent<game::CarSmoothFollow>();
    w.frame();
    EXPECT_EQ(camera.target.get(), nullptr);
    auto& setup = w.spawnCar(2);
    w.frame();
    w.frame();
    EXPECT_EQ(camera.target.get(), &setup.object());
    EXPECT_EQ(camera.parentRigidbody.get(), w.carOf(setup).body());
    const float behind = headingDegrees(camera.object().position(), setup.object().position());
    EXPECT_NEAR(behind, setup.object().eulerAngles().y, 1) << "behind the car, looking along its heading";
}
