// The player's car: registration and control switch, the controls of every scheme, the
// dashboard and the follow camera, and ResetCarNew under the automatic-reset setting.
#include "car_world.h"

#include <gtest/gtest.h>
#include <algorithm>

using namespace vehicle;
using namespace vehicle::testing;

TEST(Registry, TheControllerIsRegisteredWithTheReadingsAndOperationsTheGameUses) {
    CarWorld w;
    // Everything here is found by string, so renaming a member or correcting its spelling, as in
    // SaveFuelCapacty, breaks callers without a compile error. The loops use EXPECT, so one run
    // lists each missing name.
    const engine::TypeInfo* type = w.world.registry().find("CarController");
    ASSERT_NE(type, nullptr);
    for (const char* field : {"speed", "engineRPM", "driftingNow", "fuelTank", "nitrous", "damage", "repairNow",
                              "fuelConsumption", "steerHelperLinearVelocityStrength", "steerHelperAngularVelocityStrength"})
        EXPECT_NE(type->field(field), nullptr) << field;
    for (const char* method : {"SaveFuelCapacty", "ResetCarNew", "RepairCarOnline", "SaveTuning", "LoadTuning"})
        EXPECT_NE(type->method(method), nullptr) << method;
}

TEST(PlayerVehicle, OnlyTheControlledPlayerCarObeysTheInput) {
    CarWorld w;
    CarController& mine = w.spawnPlayer();
    // Eight metres to the side, so the two cars do not touch and any speed it gained would have to
    // come from the input.
    CarController& other = w.spawn({}, {8, 0.1f, 0});
    w.input().setAxis("Vertical", 1);
    w.run(2.0);
    EXPECT_GT(mine.speed, 15.0f);
    EXPECT_LT(other.speed, 1.0f);

    // The axis stays at 1, so the loss of speed below shows that the keys are cut off and not
    // merely released.
    w.settings().playerControl = false; // e.g. a cut-scene takes the wheel
    const float before = mine.speed;
    w.run(1.0);
    EXPECT_LT(mine.speed, before) << "no longer driven by the keys";
}

TEST(PlayerVehicle, EnablingACarMarkedAsPlayerMakesItThePlayersCar) {
    CarWorld w;
    CarController& a = w.spawn();
    CarController& b = w.spawn({}, {8, 0.1f, 0});
    a.registerAsPlayerVehicle = b.registerAsPlayerVehicle = true;
    // The marks were set after spawning, so both cars are switched off first: it is the switch
    // from inactive to active that must make a marked car the player's.
    a.object().setActive(false);
    b.object().setActive(false);
    b.object().setActive(true); // the garage shows car b
    EXPECT_EQ(w.settings().activePlayerVehicle(), &b);
    // Hiding the car must clear the registration, otherwise the settings would go on pointing at a
    // car that is not shown.
    b.object().setActive(false);
    EXPECT_EQ(w.settings().activePlayerVehicle(), nullptr) << "a hidden car is no active player vehicle";
    a.object().setActive(true);
    EXPECT_EQ(w.settings().activePlayerVehicle(), &a);
}

TEST(PlayerVehicle, KeyboardAxesAndSpaceDriveTheCarUnderEveryControlScheme) {
    for (auto scheme : {MobileControlScheme::TouchButtons, MobileControlScheme::Tilt, MobileControlScheme::SteeringWheel,
                        MobileControlScheme::Joystick}) {
        CarWorld w;
        // The on-screen controls are present but untouched: their idle zeros must not overwrite
        // what the keyboard gives.
        w.world.createObject("HUD").addComponent<MobileControls>();
        w.settings().controllerType = ControllerType::Mobile;
        w.settings().mobileScheme = scheme;
        CarController& car = w.spawnPlayer();
        w.input().setAxis("Vertical", 1);
        w.input().setAxis("Horizontal", -0.5f);
        w.input().setKey("space", true);
        w.steps(2);
        // Compared exactly after two steps, so the values must reach the car's inputs unsmoothed
        // and unscaled.
        EXPECT_EQ(car.throttleInput, 1) << int(scheme);
        EXPECT_EQ(car.steerInput, -0.5f) << int(scheme);
        EXPECT_EQ(car.handbrakeInput, 1) << int(scheme);
    }
}

TEST(PlayerVehicle, EachMobileSchemeDrivesTheCarWithItsOnScreenControls) {
    struct Case {
        MobileControlScheme scheme;
        const char* name;
        // A plain function pointer, so the lambdas below cannot capture anything. It sets up the
        // first frame's touches or tilt; screen is the size in pixels.
        void (*act)(engine::Input&, const MobileControls&, engine::Vec2 screen);
        float throttle, steer; // expected signs: 1, -1 or 0
    };
    // Static, because the lambdas in the table capture nothing and could not use an ordinary
    // local. Rectangles are stored as fractions of the screen; callers multiply the centre by the
    // screen size to get pixels.
    static auto centre = [](const ScreenRect& r) { return (r.min + r.max) * 0.5f; };
    const Case cases[] = {
        {MobileControlScheme::TouchButtons, "buttons: gas + right",
         [](engine::Input& in, const MobileControls& m, engine::Vec2 s) {
             in.touchDown(1, centre(m.gasButton) * s);
             in.touchDown(2, centre(m.rightButton) * s);
         }, 1, 1},
        {MobileControlScheme::Tilt, "tilt left, gas",
         [](engine::Input& in, const MobileControls& m, engine::Vec2 s) {
             in.touchDown(1, centre(m.gasButton) * s);
             // Mostly downward with a lean to the left: the length is about 1, like gravity on a
             // device held at rest.
             in.setAcceleration({-0.3f, -0.95f, 0});
         }, 1, -1},
        {MobileControlScheme::Tilt, "tilt ignores the arrow buttons",
         [](engine::Input& in, const MobileControls& m, engine::Vec2 s) { in.touchDown(1, centre(m.rightButton) * s); }, 0, 0},
        {MobileControlScheme::SteeringWheel, "wheel turned clockwise, gas",
         [](engine::Input& in, const MobileControls& m, engine::Vec2 s) {
             in.touchDown(1, centre(m.gasButton) * s);
             const engine::Vec2 c = m.steeringWheelCenter * s;
             // The radius is a fraction of the screen's height, not its width. Taking 0.8 of it
             // puts the finger inside the rim.
             const float r = m.steeringWheelRadius * s.y * 0.8f;
             in.touchDown(2, c + engine::Vec2(0, r)); // grab at the top
         }, 1, 1},
        {MobileControlScheme::Joystick, "stick up and left",
         [](engine::Input& in, const MobileControls& m, engine::Vec2 s) {
             // One pixel above the centre takes hold of the stick with next to no deflection; the
             // real push comes in the second frame.
             in.touchDown(1, m.joystickCenter * s + engine::Vec2(0, 1));
         }, 1, -1},
    };
    for (const Case& c : cases) {
        CarWorld w;
        auto& controls = w.world.createObject("HUD").addComponent<MobileControls>();
        w.settings().controllerType = ControllerType::Mobile;
        w.settings().mobileScheme = c.scheme;
        CarController& car = w.spawnPlayer();
        const engine::Vec2 screen(float(w.world.services().screenWidth), float(w.world.services().screenHeight));
        c.act(w.input(), controls, screen);
        // This step must come between the touch and the move, so that the wheel or stick is
        // already grabbed when the finger travels.
        w.steps(1);
        // Second frame: drags that need a grab first (wheel, stick) move now.
        if (c.scheme == MobileControlScheme::SteeringWheel) {
            const engine::Vec2 ctr = controls.steeringWheelCenter * screen;
            const float r = controls.steeringWheelRadius * screen.y * 0.8f;
            // From the top (0, r) to the right (r, 0) with y pointing up is 90 degrees clockwise,
            // which has to steer right.
            w.input().touchMove(2, ctr + engine::Vec2(r, 0)); // a quarter turn clockwise
        }
        // The offset (-0.5, 0.9) has a length of 1.03 radii, so the stick is pushed just past its
        // rim: mostly up for gas, partly left for steering.
        if (c.scheme == MobileControlScheme::Joystick)
            w.input().touchMove(1, controls.joystickCenter * screen + engine::Vec2(-0.5f, 0.9f) * controls.joystickRadius * screen.y);
        w.steps(2);
        // Only directions are compared, so sensitivity may change freely. Within 0.05 of zero
        // counts as no input: 0.03 gives 0, -0.3 gives -1.
        auto sign = [](float v) { return v > 0.05f ? 1.0f : v < -0.05f ? -1.0f : 0.0f; };
        EXPECT_EQ(sign(car.throttleInput), c.throttle) << c.name;
        EXPECT_EQ(sign(car.steerInput), c.steer) << c.name;
    }
}

TEST(PlayerVehicle, DashboardAndCameraFollowThePlayersCar) {
    CarWorld w;
    auto& dash = w.world.createObject("VKXCanvas").addComponent<VehicleDashboard>();
    auto& cam = w.world.createObject("Camera").addComponent<PlayerCamera>();
    // Adding the component is enough to make it the active camera; nothing else has registered it.
    EXPECT_EQ(w.settings().activePlayerCamera(), &cam);
    CarController& car = w.spawnPlayer();
    cam.SetTarget(&car.object());
    w.input().setAxis("Vertical", 1);
    w.run(3.0);
    // Exact equality while the car is still accelerating: the dashboard has to take its reading
    // after the car has updated it in the same frame, or it would lag behind.
    EXPECT_EQ(dash.speed, car.speed);
    EXPECT_EQ(w.settings().dashboardSpeed, car.speed);
    EXPECT_GT(dash.gear, 0);
    const engine::Vec3 toCar = car.object().position() - cam.object().position();
    // Projected on the car's heading, the vector from camera to car gives how far the camera is
    // behind; a camera in front would give a negative number.
    EXPECT_GT(glm::dot(toCar, car.object().forward()), 2.0f) << "the camera trails behind the car";
    EXPECT_LT(glm::length(toCar), 15.0f);
}

TEST(ResetCarNew, RightsTheCarKeepingItsHeadingAndLiftsItFourUnitsOnlyWithAutomaticReset) {
    for (bool automatic : {true, false}) {
        CarWorld w;
        w.settings().automaticReset = automatic;
        CarController& car = w.spawn();
        car.object().setEulerAngles({25, 70, 150});
        const engine::Vec3 before = car.object().position();
        const engine::Quat tilted = car.object().rotation();
        // Read back instead of assuming 70, since one rotation can be written as more than one set
        // of Euler angles.
        const float heading = car.object().eulerAngles().y;
        car.ResetCarNew();
        if (automatic) {
            const engine::Vec3 e = car.object().eulerAngles();
            // Folds the angle around zero, so a tiny negative tilt stored as 359.9995 counts as
            // -0.0005 and not as almost a full turn.
            EXPECT_NEAR(std::fmod(e.x + 180, 360) - 180, 0, 1e-3f);
            EXPECT_NEAR(std::fmod(e.z + 180, 360) - 180, 0, 1e-3f);
            EXPECT_NEAR(e.y, heading, 1e-3f);
            // No step runs between the call and the checks, so the lift of 4 is seen before
            // gravity can take any of it back.
            EXPECT_NEAR(car.object().position().y, before.y + 4, 1e-4f);
            EXPECT_NEAR(car.object().position().x, before.x, 1e-4f);
        } else {
            // With the setting off the call must leave the pose untouched, hence exact comparison.
            EXPECT_EQ(car.object().position(), before);
            EXPECT_EQ(car.object().rotation(), tilted);
        }
    }
}

TEST(ResetCarNew, ACarLeftOnItsRoofOrSideIsRightedAutomaticallyOnlyWithTheSetting) {
    for (bool automatic : {true, false})
        for (float roll : {180.0f, 85.0f, -90.0f}) {
            CarWorld w;
            w.settings().automaticReset = automatic;
            // Spawned well above the ground so that a rolled body does not start inside it.
            CarController& car = w.spawn({}, {0, 2.5f, 0});
            car.object().setEulerAngles({0, 30, roll});
            // Two seconds to fall and settle, the delay itself, then two more to land again after
            // being righted.
            w.run(2.0 + w.settings().automaticResetDelay + 2.0);
            // An up.y above 0.9 means within about 26 degrees of upright. The rolls start near -1,
            // 0.09 and 0, so a car left alone stays far below that.
            EXPECT_EQ(car.object().up().y > 0.9f, automatic) << "automatic " << automatic << ", roll " << roll;
        }
}

TEST(ResetCarNew, ACarStrandedOnItsBellyIsLiftedOff) {
    CarWorld w;
    engine::SceneObject& block = w.world.createObject("Block");
    block.setPosition({0, 0.3f, 0});
    // The top is at 0.6 and the block is only 1.2 long, so it carries the body between the axles.
    // The automatic setting is left as it comes, so the test depends on its default.
    block.addComponent<engine::BoxCollider>().size = {3, 0.6f, 1.2f};
    CarController& car = w.spawn({}, {0, 0.9f, 0});
    float highest = 0;
    ASSERT_TRUE(w.runUntil(2.0 + w.settings().automaticResetDelay + 1.0, [&] {
        // The peak is kept because the car drops again after the lift. From about 0.9, bouncing on
        // the block does not reach 3, but a lift of four units does.
        highest = std::max(highest, car.object().position().y);
        return highest > 3;
    })) << "no wheel reaches the road, so the car is put back up";
}

TEST(EngineSound, OnlyThePlayersRunningEngineIsHeardAndItsPitchRisesWithTheRevs) {
    CarWorld w;
    CarController& mine = w.spawnPlayer();
    CarController& other = w.spawn({}, {8, 0.1f, 0});
    auto sourceOf = [](CarController& car) {
        // Looked up on each call, so the checks read the state of the source at that moment.
        return car.object().findChild("EngineSound")->getComponent<engine::AudioSource>();
    };
    w.run(0.1);
    ASSERT_TRUE(sourceOf(mine)->isPlaying());
    EXPECT_FALSE(sourceOf(other)->isPlaying()) << "a car nobody drives stays quiet";
    const float idlePitch = sourceOf(mine)->pitch;

    w.input().setAxis("Vertical", 1);
    w.run(1.5);
    EXPECT_GT(sourceOf(mine)->pitch, idlePitch + 0.1f);

    // The axis is still held at 1, so the silence must come from the stopped engine and not from a
    // released pedal.
    mine.engineRunning = false;
    mine.fuelInput = 0;
    w.run(0.1);
    EXPECT_FALSE(sourceOf(mine)->isPlaying());
}
