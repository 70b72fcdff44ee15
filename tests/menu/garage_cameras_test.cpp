// The garage camera: orbiting by drag, zoom and automatic turning (acar), and the flights to
// fixed viewpoints and back to orbiting (LerpCameras).
#include "game/menu/acar.h"
#include "game/menu/lerp_cameras.h"
#include "tests/menu/menu_world.h"

#include <glm/gtx/string_cast.hpp>

namespace menu_testing {
namespace {

using engine::Vec3;

// Steps a garage camera that carries two components: acar orbits it around the stand, and
// LerpCameras takes it to fixed viewpoints, switching acar off meanwhile. build() makes the scene,
// then a test feeds input or calls CameraSystem, advances frames of 0.02 s and compares the
// camera's transform with acar's angles and distance. Index 0 hands the camera back to acar, while
// viewpoint 0 supplies the rotation used at the other viewpoints. Travel depends on the time since
// the scene started, so the number of frames run before a call matters.
constexpr Vec3 kStand{0, 0.5f, 0};
constexpr Vec3 kViewpoints[] = {{0, 2, -2}, {1.2f, 0.4f, 0.8f}, {-0.6f, 1.1f, 0.2f}};

// The pointers refer to objects owned by the world. A second build() replaces them, so nothing
// read through them may be kept across it except plain values.
struct GarageCamera : MenuWorld {
    engine::SceneObject* camera = nullptr;
    engine::SceneObject* home = nullptr;
    game::acar* orbit = nullptr;
    game::LerpCameras* lerp = nullptr;

    void build(bool withTarget = true) {
        loadGarage([this, withTarget](engine::World& w) {
            auto& stand = w.createObject("Stand");
            stand.setPosition(kStand);
            home = &w.createObject("Home");
            camera = &w.createObject("Garage Camera");
            // This is about 1.58 from the stand, while acar orbits at 1.5, so a distance of 1.5 in
            // a test shows that acar has placed the camera.
            camera->setPosition({0, 1, -1.5f});
            camera->setEulerAngles({15, 0, 0});
            orbit = &camera->addComponent<game::acar>();
            if (withTarget) orbit->target = &stand;
            lerp = &camera->addComponent<game::LerpCameras>();
            lerp->defaultPos = home;
            for (int i = 0; i < 3; ++i) {
                auto& marker = w.createObject("View" + std::to_string(i));
                marker.setPosition(kViewpoints[i]);
                // Every viewpoint gets its own tilt and turn (30/0, 40/45 and 50/90 degrees), so a
                // test can tell whose rotation the camera took.
                marker.setEulerAngles({30.f + 10.f * float(i), 45.f * float(i), 0});
                lerp->endMarker.push_back(&marker);
            }
        });
    }
    // Fifty frames make one second.
    void frames(int n) { world.frames(n, 0.02); }
    float distanceToStand() const { return glm::distance(camera->position(), kStand); }
    // Works out where acar's angles and distance put the camera: a step back of that distance,
    // turned by tilt and then yaw, from the stand. With 15, 0 and 1.5 it gives about (0, 0.89,
    // -1.45).
    Vec3 orbitPosition() const {
        const engine::Quat q = engine::quatFromEulerDegrees({orbit->rotationXAxis, orbit->rotationYAxis, 0});
        return kStand + q * Vec3(0, 0, -orbit->distance);
    }
};

void expectNear(const Vec3& a, const Vec3& b) { EXPECT_LT(glm::distance(a, b), 1e-4f) << glm::to_string(a) << " vs " << glm::to_string(b); }
// A quaternion and its negative describe the same rotation, hence the absolute value.
void expectSameRotation(const engine::Quat& a, const engine::Quat& b) { EXPECT_GT(std::abs(glm::dot(a, b)), 0.99999f); }

TEST_F(GarageCamera, OrbitStartsFromTheCamerasOwnAnglesAroundTheCar) {
    build();
    EXPECT_NEAR(orbit->rotationXAxis, 15, 1e-3);
    EXPECT_NEAR(orbit->rotationYAxis, 0, 1e-3);
    EXPECT_NEAR(distanceToStand(), 1.5f, 1e-4);
    EXPECT_GT(glm::dot(camera->forward(), glm::normalize(kStand - camera->position())), 0.9999f) << "looks at the car";
}

TEST_F(GarageCamera, FingerDragTurnsAroundTheCarAndTheTiltStopsAtItsLimits) {
    build();
    world.input().touchDown(0, {400, 300});
    // The touch needs a frame of its own, so that the next one sees a movement of 100 pixels and
    // not a new touch.
    frames(1);
    world.input().touchMove(0, {500, 300});
    frames(1);
    EXPECT_NEAR(orbit->rotationYAxis, 2, 1e-3) << "100 px at 0.02 degrees a pixel";
    // The finger stays down but still for four seconds, so any further turning is drift.
    frames(200);
    EXPECT_GT(orbit->rotationYAxis, 2.5f) << "the turn drifts on and dies down";
    EXPECT_NEAR(orbit->velocityX, 0, 1e-3);
    EXPECT_NEAR(distanceToStand(), 1.5f, 1e-4);

    struct Case { float dragY, limit; };
    // The drag goes in ten steps of 500 pixels. The second case starts again from 300, so its
    // first step, from 5300 to -200, already goes the right way.
    for (const Case& c : {Case{5000, -20}, Case{-5000, 80}}) {
        float y = 300;
        for (int i = 0; i < 10; ++i) {
            world.input().touchMove(0, {500, y += c.dragY / 10});
            frames(1);
        }
        frames(100);
        EXPECT_FLOAT_EQ(orbit->rotationXAxis, c.limit);
        // Euler angles read back in the range 0 to 360, so a tilt of -20 appears as 340.
        EXPECT_NEAR(camera->eulerAngles().x, c.limit < 0 ? 360 + c.limit : c.limit, 1e-2);
    }
}

TEST_F(GarageCamera, AMouseDragTurnsAsFarAsTheSameFingerDragUncapped) {
    build();
    // 100 pixels of finger movement in one frame.
    world.input().touchDown(0, {400, 300});
    frames(1);
    world.input().touchMove(0, {500, 300});
    frames(1);
    const float byFinger = orbit->rotationYAxis;
    world.input().touchUp(0);
    frames(1);
    // Without this, two drags that both did nothing would compare as equal.
    ASSERT_GT(byFinger, 1);

    // A new scene puts the angles and the drift back to their start, so both drags are measured
    // from the same state.
    build();
    // The same 100 pixels by mouse: its axis reads 10, which is no stick position to clamp.
    world.input().setMouseButton(0, true);
    world.input().setAxis("Mouse X", 100 * engine::kMouseAxisPerPixel);
    frames(1);
    EXPECT_FLOAT_EQ(orbit->rotationYAxis, byFinger);
}

TEST_F(GarageCamera, AWheelNotchZoomsHalfAMetreWithinTheLimits) {
    build();
    struct Case { float notches, distance; };
    // A notch is worth 0.5 from a start of 1.5. One notch in gives 1.0; four would give -0.5 and
    // stop at 1; four out would give 3.5 and stop at 3.
    for (const Case& c : {Case{1, 1.0f}, Case{4, 1}, Case{-1, 2}, Case{-2, 2.5f}, Case{-4, 3}}) {
        orbit->distance = 1.5f;
        // As the window delivers the wheel: raw notches and the axis.
        world.input().addScroll(c.notches);
        world.input().setAxis("Mouse ScrollWheel", c.notches * engine::kScrollAxisPerNotch);
        frames(1);
        EXPECT_FLOAT_EQ(orbit->distance, c.distance) << c.notches;
        EXPECT_NEAR(distanceToStand(), c.distance, 1e-4);
    }
}

TEST_F(GarageCamera, ClampAngleIsCalledByName) {
    build();
    // Looked up through the registry by class and method name, the way a caller that knows only
    // the names would reach it.
    const engine::MethodInfo* clamp = world.registry().find("acar")->method("ClampAngle");
    ASSERT_TRUE(clamp);
    struct Case { float angle, min, max, result; };
    // Whole turns are removed before clamping: -370 becomes -10 and 400 becomes 40, both inside
    // the range, while 100 and -30 are cut to 80 and -20.
    for (const Case& c : {Case{-370, -20, 80, -10}, Case{400, -20, 80, 40}, Case{100, -20, 80, 80}, Case{-30, -20, 80, -20}}) {
        // invoke wants a resolver for object and asset arguments; these are plain numbers, so it
        // has nothing to find.
        struct NoRefs : engine::RefResolver {
            std::shared_ptr<engine::SceneObject> object(const engine::Json&) const override { return nullptr; }
            std::shared_ptr<engine::Asset> asset(std::type_index, const engine::Json&) const override { return nullptr; }
        };
        const engine::Value v = clamp->invoke(*orbit, {c.angle, c.min, c.max}, NoRefs{});
        EXPECT_FLOAT_EQ(v.data.get<float>(), c.result) << c.angle;
    }
}

TEST_F(GarageCamera, LeftShiftTurnsFastWhileHeldAndRSwitchesSlowTurning) {
    build();
    // Runs a frame after each change, so that a press and its release are seen separately.
    auto press = [&](const char* key, bool down) {
        world.input().setKey(key, down);
        frames(1);
    };
    press("left shift", true);
    EXPECT_TRUE(orbit->autoRotateOn);
    EXPECT_FLOAT_EQ(orbit->autoRotateSpeed, 5);
    const float before = orbit->rotationYAxis;
    frames(50);
    EXPECT_GT(orbit->rotationYAxis, before + 1);
    press("left shift", false);
    EXPECT_FALSE(orbit->autoRotateOn) << "stops on release";
    EXPECT_FLOAT_EQ(orbit->autoRotateSpeed, 1);

    // r is a switch, not a key to hold. rkeyActive records it, and that is what keeps the turning
    // on when shift is released further down.
    press("r", true);
    press("r", false);
    EXPECT_TRUE(orbit->autoRotateOn);
    EXPECT_TRUE(orbit->rkeyActive);
    press("left shift", true);
    press("left shift", false);
    EXPECT_TRUE(orbit->autoRotateOn) << "slow turning switched on by r goes on";
    EXPECT_FLOAT_EQ(orbit->autoRotateSpeed, 1);

    orbit->autoRotateReverse = true;
    // The forward turn drifts on after the reversal, so four seconds pass before the angle is
    // taken as a starting point.
    frames(200);
    const float turning = orbit->rotationYAxis;
    frames(50);
    EXPECT_LT(orbit->rotationYAxis, turning) << "reversed";
    press("r", true);
    press("r", false);
    EXPECT_FALSE(orbit->autoRotateOn);
}

TEST_F(GarageCamera, ViewpointAFewSecondsInIsReachedAtOnceFacingLikeViewpointZero) {
    build();
    // Three seconds from the start are enough for the flight to count as finished in its first
    // frame; the next test calls without this wait and sees a gradual approach.
    frames(150);
    EXPECT_NEAR(glm::distance(home->position(), Vec3(0, 1, -1.5f)), 0, 1e-4) << "home is where the camera started";
    lerp->CameraSystem(2);
    // The length is measured from home, not from where the camera is now.
    EXPECT_FLOAT_EQ(lerp->journeyLength, glm::distance(home->position(), kViewpoints[2]));
    frames(1);
    expectNear(camera->position(), kViewpoints[2]);
    expectSameRotation(camera->rotation(), world.find("View0")->rotation());
    EXPECT_FALSE(orbit->enabled());
    // Further frames show that acar, being switched off, does not pull the camera back.
    frames(30);
    expectNear(camera->position(), kViewpoints[2]);
}

TEST_F(GarageCamera, ViewpointRightAfterTheStartIsApproachedGradually) {
    build();
    lerp->CameraSystem(1);
    // After one frame the camera is still well short; ten more must bring it closer.
    frames(1);
    const float left = glm::distance(camera->position(), kViewpoints[1]);
    EXPECT_GT(left, 0.5f);
    frames(10);
    EXPECT_LT(glm::distance(camera->position(), kViewpoints[1]), left);
}

TEST_F(GarageCamera, BackToOrbitingJumpsToTheLastOrbitPositionNotHome) {
    build();
    world.input().touchDown(0, {0, 0});
    frames(1);
    // The first frame turns 360 * 0.02 = 7.2 degrees; the rest comes from the drift, which the
    // 1000 frames (20 s) let run out.
    world.input().touchMove(0, {360, 0}); // about half a turn once the drift dies down
    frames(1);
    world.input().touchUp(0);
    frames(1000);
    // Taken before the flight, so it is the spot acar must return to.
    const Vec3 orbitSpot = orbitPosition();
    lerp->CameraSystem(2);
    frames(100);
    lerp->CameraSystem(0);
    frames(1);
    EXPECT_TRUE(orbit->enabled());
    expectNear(camera->position(), orbitSpot);
    // Rules out a return to home, which would otherwise look much like orbiting from the starting
    // side.
    EXPECT_GT(glm::distance(camera->position(), home->position()), 2.5f) << "the far side of the car";
}

TEST_F(GarageCamera, MoveCloseGlidesHomeWithoutTurning) {
    build();
    frames(150);
    lerp->CameraSystem(1);
    frames(1);
    // No frame follows: the call itself moves the camera, and after three seconds it covers the
    // whole way in one go. The rotation stays as the viewpoint left it.
    lerp->MoveCamerassClose();
    expectNear(camera->position(), home->position());
    expectSameRotation(camera->rotation(), world.find("View0")->rotation());
}

TEST_F(GarageCamera, UnknownViewpointIsRefusedAndMissingTargetOnlyWarns) {
    build();
    // Taking the log empties it, so the comparison below sees only what the next call writes.
    world.log().take();
    // Three viewpoints make 0 to 2 valid; 3 is the first index past the end.
    lerp->CameraSystem(3);
    EXPECT_EQ(lerp->cameraindex, 0);
    EXPECT_EQ(world.log().take(), std::vector<std::string>{"LerpCameras.CameraSystem: there is no viewpoint 3 (the camera has 3)"});

    build(false);
    world.log().take();
    const Vec3 still = camera->position();
    // Two frames give two warnings: one for each frame, not one for the scene.
    frames(2);
    EXPECT_EQ(world.log().take(), (std::vector<std::string>{"Orbit Camera - No Target Set", "Orbit Camera - No Target Set"}));
    expectNear(camera->position(), still);
}

TEST_F(GarageCamera, CollisionPullsTheCameraInFrontOfAWall) {
    engine::installPhysics(world);
    build();
    orbit->collision = true;
    const Vec3 toCamera = glm::normalize(camera->position() - kStand);
    auto& wall = world.createObject("Wall");
    // The wall stands 1 from the stand on the line to the camera, which orbits at 1.5, so it is in
    // between. Being 0.1 thick, its near face is at 0.95, the bound checked below.
    wall.setPosition(kStand + toCamera * 1.0f);
    wall.setRotation(camera->rotation());
    wall.addComponent<engine::BoxCollider>().size = {2, 2, 0.1f};
    frames(1); // the wall joins the physics world at this frame's step, before the camera moves
    EXPECT_LT(distanceToStand(), 0.95f) << "in front of the wall, not behind it";
    EXPECT_NEAR(orbit->distance, distanceToStand(), 1e-4) << "the pulled-in distance stays for the next frame";
}

} // namespace
} // namespace menu_testing
