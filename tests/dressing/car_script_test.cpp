// CarScript drives a car on its four wheel colliders straight from the axes.
#include "dressing_world.h"

#include "game/dressing/car_script.h"

namespace dressing_testing {
namespace {

using namespace game;

// Builds a car on flat ground with physics running and judges CarScript by the result. Some tests
// set axes or keys, run frames and then look at speed, position and wheel colliders. Others set
// the body's velocity by hand and call Go(), CalculateEngineSound() or StartSkidTrail() directly,
// with no frame between in which physics could alter the speed. The constructor runs a second
// first, so no test begins with the car still dropping onto its springs.
struct CarOnFlatGround : DressingWorld {
    CarScript* car = nullptr;
    SceneObject* root = nullptr;
    Rigidbody* body = nullptr;

    CarOnFlatGround() {
        installPhysics(world);
        SceneObject& ground = world.createObject("Ground");
        // The box is 1 high and centred at -0.5, so its top is at height 0.
        ground.setPosition({0, -0.5f, 0});
        ground.addComponent<BoxCollider>().size = {400, 1, 400};
        // The car asks for its templates by name, so the makers are registered before it is built.
        templates->makers["Smoke"] = [](SceneObject& o) { o.addComponent<ParticleEffect>(); };
        templates->makers["Trail"] = [](SceneObject&) {};

        // CarScript is added before its wheels, lights and templates are assigned. Keeping all of
        // it in one build lets the script start with everything in place.
        build([&] {
            root = &world.createObject("Car");
            root->setPosition({0, 0.6f, 0});
            auto& shell = root->addComponent<BoxCollider>();
            shell.size = {1.8f, 0.6f, 4.2f};
            shell.center = {0, 0.25f, 0};
            body = &root->addComponent<Rigidbody>();
            body->mass = 1200;
            car = &root->addComponent<CarScript>();
            // Front left, front right, rear left, rear right. The tests rely on this order: 0 and
            // 1 steer, 2 and 3 do not.
            const Vec3 at[4] = {{-0.8f, 0, 1.3f}, {0.8f, 0, 1.3f}, {-0.8f, 0, -1.3f}, {0.8f, 0, -1.3f}};
            for (int i = 0; i < 4; ++i) {
                SceneObject& w = world.createObject("Collider" + std::to_string(i), root);
                w.setLocalPosition(at[i]);
                auto& wc = w.addComponent<WheelCollider>();
                wc.radius = 0.35f;
                wc.suspensionDistance = 0.25f;
                car->WCs.emplace_back(&wc);
                // Filled in step with WCs, because entry i of Wheels is the drawn wheel for
                // collider i.
                car->Wheels.emplace_back(&world.createObject("Wheel" + std::to_string(i), root));
            }
            SceneObject& light = world.createObject("BrakeLight", root);
            car->brakeLight = &light;
            SceneObject& centre = world.createObject("CentreOfMass", root);
            centre.setLocalPosition({0, -0.2f, 0.1f});
            car->t_CenterOfMass = &centre;
            car->rb = body;
            car->smokeTemplate = "Smoke";
            car->skidTrailTemplate = "Trail";
            car->torque = 600;
            car->maxBrakeTorque = 3000;
        });
        run(1); // settles on its springs
    }
    // Speed along the car's nose: negative in reverse, and sideways sliding adds nothing.
    float forwardSpeed() const { return glm::dot(body->velocity(), root->forward()); }
};

TEST_F(CarOnFlatGround, StartsWithItsBodyCentreSmokeAndBrakeLightSetUp) {
    EXPECT_EQ(car->r_Rigidbody.get(), body);
    EXPECT_EQ(body->centerOfMass(), Vec3(0, -0.2f, 0.1f));
    ASSERT_EQ(car->skidSmoke.size(), 4u);
    for (auto& smoke : car->skidSmoke) {
        ASSERT_TRUE(smoke);
        EXPECT_FALSE(smoke->isPlaying());
    }
    // Each wheel has its own effect, so one can smoke while the others do not.
    EXPECT_NE(car->skidSmoke[0].get(), car->skidSmoke[1].get());
    EXPECT_FALSE(car->brakeLight->activeSelf());
}

TEST_F(CarOnFlatGround, DrivesSteersAndBrakesFromTheAxes) {
    world.input().setAxis("Vertical", 1);
    run(3);
    EXPECT_GT(forwardSpeed(), 3.0f);
    EXPECT_GT(root->position().z, 3.0f);
    EXPECT_NEAR(root->position().x, 0, 0.2f) << "straight on";
    EXPECT_GT(car->WCs[2]->motorTorque, 0) << "the rear wheels drive too";

    world.input().setAxis("Horizontal", 1);
    run(1.5);
    EXPECT_EQ(car->WCs[0]->steerAngle, 30);
    EXPECT_EQ(car->WCs[2]->steerAngle, 0) << "only the front wheels steer";
    EXPECT_GT(root->position().x, 0.5f) << "turned right";

    world.input().setAxis("Vertical", 0);
    world.input().setAxis("Horizontal", 0);
    world.input().setKey("space", true); // "Jump"
    // One frame is enough for the light and the brake torque; the standstill needs the longer run
    // below.
    world.frame(0.02);
    EXPECT_TRUE(car->brakeLight->activeSelf());
    EXPECT_EQ(car->WCs[3]->brakeTorque, 3000);
    run(4);
    EXPECT_LT(glm::length(body->velocity()), 0.2f);
    world.input().setKey("space", false);
    world.frame(0.02);
    EXPECT_FALSE(car->brakeLight->activeSelf());
}

TEST_F(CarOnFlatGround, DrawnWheelsSitWhereTheirCollidersSay) {
    // With the car turned by 40 degrees, a drawn wheel that added the car's rotation to a world
    // pose would be clearly off. Unturned, that mistake would not show.
    root->setEulerAngles({0, 40, 0});
    world.input().setAxis("Horizontal", -0.5f);
    run(0.5);
    for (int i = 0; i < 4; ++i) {
        Vec3 p;
        Quat q;
        car->WCs[size_t(i)]->getWorldPose(p, q);
        world.frame(0.02);
        // Read again after the frame, because the wheel has moved on and the drawn one follows the
        // new pose.
        car->WCs[size_t(i)]->getWorldPose(p, q);
        EXPECT_LT(glm::length(car->Wheels[size_t(i)]->position() - p), 0.05f);
        // A quaternion and its negative are the same rotation, so only the size of the dot product
        // counts.
        EXPECT_GT(std::abs(glm::dot(car->Wheels[size_t(i)]->rotation(), q)), 0.999f) << "turned once, not twice";
    }
}

TEST_F(CarOnFlatGround, NoMotorTorqueAtTopSpeedButStillBrakesAndSteers) {
    car->maxSpeed = 10;
    // The script's speed is the velocity times gearLength, so dividing by it gives exactly 10 in
    // the units of maxSpeed.
    body->setVelocity({0, 0, 10.0f / car->gearLength}); // exactly top speed
    // Drive, steering and brake, in that order. Half of the 3000 brake torque is 1500, and full
    // left is -30 degrees.
    car->Go(1, -1, 0.5f);
    for (auto& wc : car->WCs) {
        EXPECT_EQ(wc->motorTorque, 0);
        EXPECT_EQ(wc->brakeTorque, 1500);
    }
    EXPECT_EQ(car->WCs[1]->steerAngle, -30);
    body->setVelocity({0, 0, 9.0f / car->gearLength});
    // A drive of 2 counts as 1 and gives the full 600; a brake of -1 counts as 0 and gives none.
    car->Go(2, 0, -1); // inputs beyond the range are clamped
    EXPECT_EQ(car->WCs[0]->motorTorque, 600);
    EXPECT_EQ(car->WCs[0]->brakeTorque, 0);
}

TEST_F(CarOnFlatGround, GearsShiftAtTheBandEdgesAndThePitchFollowsTheRevs) {
    auto& sound = root->addComponent<AudioSource>();
    car->highAccel = &sound;
    struct Case {
        int gearBefore;
        float share; // of top speed
        int gearAfter;
    };
    // Each of the five gears covers a fifth of top speed, so 0.19 and 0.21 lie on either side of
    // the first edge. Gear 4 has nothing above it and stays. The last row shows that one call
    // shifts by one gear at most: 0.05 belongs to gear 0, yet gear 2 drops only to 1.
    const Case cases[] = {{1, 0.19f, 0}, {1, 0.21f, 1}, {0, 0.21f, 1}, {0, 0.19f, 0}, {1, 0.41f, 2}, {4, 0.99f, 4}, {2, 0.05f, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.gearBefore << " at " << c.share);
        car->currentGear = c.gearBefore;
        body->setVelocity({0, 0, c.share * car->maxSpeed / car->gearLength});
        car->CalculateEngineSound();
        EXPECT_EQ(car->currentGear, c.gearAfter);
    }
    car->currentGear = 4;
    car->currentGearPerc = 1;
    body->setVelocity({0, 0, car->maxSpeed / car->gearLength});
    car->CalculateEngineSound();
    EXPECT_FLOAT_EQ(car->rpm, 1);
    // 6 times 0.25 is a pitch of 1.5 at full revs.
    EXPECT_FLOAT_EQ(sound.pitch, 6 * 0.25f) << "high pitch, scaled";
}

TEST(CarScriptSkids, SmokeFromFourTenthsOfSlipEitherWay) {
    struct Case {
        float forward, sideways;
        bool smokes;
    };
    // 0.4 itself counts, and the sign does not. The two slips are judged separately: 0.39 in both
    // directions still makes no smoke.
    for (const Case& c : {Case{0.4f, 0, true}, Case{0.39f, 0, false}, Case{0, -0.4f, true}, Case{-0.39f, 0.39f, false}}) {
        WheelHit hit;
        hit.forwardSlip = c.forward;
        hit.sidewaysSlip = c.sideways;
        EXPECT_EQ(CarScript::isSkidding(hit), c.smokes) << c.forward << ", " << c.sideways;
    }
}

TEST_F(CarOnFlatGround, SpinningTyresSmokeUnderTheirWheels) {
    // More than eight times the fixture's torque of 600, to make the tyres slip within the short
    // run.
    car->torque = 5000;
    world.input().setAxis("Vertical", 1);
    run(0.3);
    ParticleEffect& smoke = *car->skidSmoke[2];
    EXPECT_GT(smoke.particleCount(), 0);
    const Vec3 wheel = car->WCs[2]->object().position();
    // The smoke belongs at the foot of the wheel, one radius of 0.35 below its centre. The
    // tolerance leaves room for spring travel.
    EXPECT_NEAR(smoke.object().position().y, wheel.y - 0.35f, 0.3f);
}

TEST_F(CarOnFlatGround, SkidTrailHangsBelowItsWheelOnce) {
    car->StartSkidTrail(1);
    SceneObject* trail = car->skidTrails[1].get();
    ASSERT_NE(trail, nullptr);
    EXPECT_EQ(trail->parent(), &car->WCs[1]->object());
    EXPECT_EQ(trail->localPosition(), Vec3(0, -0.35f, 0));
    // A second start for the same wheel keeps the trail it has and does not hang another below it.
    car->StartSkidTrail(1);
    EXPECT_EQ(car->skidTrails[1].get(), trail);
    car->StartSkidTrail(7); // no such wheel
    // The unknown index neither adds an entry nor makes the list longer.
    EXPECT_EQ(car->skidTrails.size(), 4u);
}

} // namespace
} // namespace dressing_testing
