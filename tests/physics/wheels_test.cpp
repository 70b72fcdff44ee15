// Wheels: suspension carrying the car, driving, braking, steering, tyre slip, the drawn wheel pose,
// determinism and wheel settings as data.
#include "tests/physics/physics_fixture.h"
#include "platform/engine/reflect.h"

#include <gtest/gtest.h>

using namespace engine;
using namespace physics_fixture;

namespace {

// Gives each test a car that has already come to rest on flat ground, so the speeds and forces
// measured later are not mixed with the bounce of the initial drop.
struct OnFlatGround : ::testing::Test {
    Scene s;
    Car car;
    void SetUp() override {
        s.ground(500);
        car = makeCar(s, "Car", {0, 1, 0});
        s.run(2); // settle on the springs
    }
    // Returns the largest slip, regardless of sign, over wheels first to last, both included; 2
    // and 3 are the rear pair. Wheels off the ground are skipped, so the result is 0 when none of
    // them touches. An upper bound on it therefore says nothing about whether the wheels are
    // grounded.
    float maxAbsSlip(bool sideways, int first, int last) {
        float m = 0;
        for (int i = first; i <= last; ++i) {
            WheelHit hit;
            if (car.wheels[i]->getGroundHit(hit)) m = std::max(m, std::abs(sideways ? hit.sidewaysSlip : hit.forwardSlip));
        }
        return m;
    }
};

} // namespace

TEST_F(OnFlatGround, SuspensionCarriesTheCarsWeightAtRest) {
    float total = 0;
    for (WheelCollider* w : car.wheels) {
        ASSERT_TRUE(w->isGrounded());
        WheelHit hit;
        ASSERT_TRUE(w->getGroundHit(hit));
        EXPECT_NEAR(hit.point.y, 0.0f, 1e-3f);
        EXPECT_NEAR(hit.normal.y, 1.0f, 1e-4f);
        EXPECT_EQ(hit.collider, s.world.find("Ground")->getComponent<Collider>());
        // Only the sum is compared with the weight, so front and rear wheels may carry different
        // shares.
        total += hit.force;
    }
    // The weight is 1200 * 9.81 = 11772 N, and the sum may differ from it by 3 %, about 353 N.
    EXPECT_NEAR(total, 1200 * 9.81f, 1200 * 9.81f * 0.03f);
    // Each spring compresses by its share of the weight: 2943 N / 35000 N/m.
    const float compression = 1200 * 9.81f / 4 / 35000;
    // At rest the root sits one wheel radius (0.35) plus the full suspension travel (0.25) above
    // the ground, less the compression of about 0.084. That gives roughly 0.516.
    EXPECT_NEAR(car.root->position().y, 0.35f + 0.25f - compression, 0.01f);
    EXPECT_LT(glm::length(car.velocity()), 0.01f);

    Vec3 pos;
    Quat rot;
    car.frontLeft().getWorldPose(pos, rot);
    // The pose is that of the wheel's centre, so a wheel touching the ground at y = 0 is drawn one
    // radius up.
    EXPECT_NEAR(pos.y, 0.35f, 0.01f) << "the drawn wheel touches the ground";
    // The left side of the car is -x while it faces +z.
    EXPECT_NEAR(pos.x, -0.8f, 1e-3f);
}

TEST_F(OnFlatGround, MotorTorqueDrivesForwardAndWheelSpeedMatchesBodySpeed) {
    car.drive(600);
    // The first three seconds get the car up to speed; the distance is then taken over one further
    // second.
    s.run(3);
    const float z0 = car.root->position().z;
    s.run(1);
    const float z1 = car.root->position().z;
    const float v = car.forwardSpeed();
    EXPECT_GT(v, 8.0f);
    EXPECT_NEAR(glm::length(car.velocity()), v, 0.05f) << "all of the motion is forward";
    // Average speed over the last second sits between the speeds at its ends; acceleration is ~2.9 m/s^2.
    EXPECT_NEAR(z1 - z0, v - 0.5f * 2.9f, 0.5f);
    // Converts revolutions per minute to the speed of the tread: turns times 2 pi over 60 gives
    // radians per second, times the 0.35 radius gives metres per second. For example, 300 rpm is
    // about 11 m/s. A spinning wheel would read well above the body's speed, a locked one near 0.
    const float wheelSurface = car.rearLeft().rpm() * 2 * 3.14159265f / 60 * 0.35f;
    EXPECT_NEAR(wheelSurface, v, 0.05f * v) << "driven wheels roll without much spin";
    EXPECT_LT(maxAbsSlip(true, 0, 3), 0.02f) << "no sideways slip driving straight";
    EXPECT_LT(maxAbsSlip(false, 0, 3), 0.05f);
}

TEST_F(OnFlatGround, BrakesStopTheCar) {
    car.body->setVelocity({0, 0, 15});
    // Brakes all the wheels directly, since brakeRear would leave the front pair rolling.
    for (WheelCollider* w : car.wheels) w->brakeTorque = 2000;
    s.run(4);
    // The whole velocity is checked, not just the forward part, so creeping backwards or sideways
    // after the stop would also fail.
    EXPECT_LT(glm::length(car.velocity()), 0.1f);
    EXPECT_NEAR(car.rearLeft().rpm(), 0.0f, 1.0f);
}

TEST_F(OnFlatGround, PositiveSteerTurnsRight) {
    car.drive(300);
    car.steer(20);
    s.run(3);
    // Facing +z, the car's right is +x, and a right turn gives a positive yaw.
    EXPECT_GT(car.root->position().x, 1.0f);
    EXPECT_GT(car.root->eulerAngles().y, 10.0f);
    // The upper bound rules out a left turn whose yaw is given in the range 0 to 360: 10 degrees
    // to the left would read as 350 and pass the lower bound alone.
    EXPECT_LT(car.root->eulerAngles().y, 180.0f);
}

TEST_F(OnFlatGround, HandbrakeTurnAtSpeedSlidesSideways) {
    car.body->setVelocity({0, 0, 22});
    s.step();
    float rearSlip = 0;
    car.steer(30);
    car.brakeRear(6000);
    // Slip is sampled after every step and the largest value kept, because the slide may peak and
    // fade before the last step.
    for (int i = 0; i < 50; ++i) {
        s.step();
        rearSlip = std::max(rearSlip, maxAbsSlip(true, 2, 3));
    }
    EXPECT_GT(rearSlip, 0.25f);
    EXPECT_GT(glm::length(car.velocity()), 5.0f) << "still moving: it slid rather than stopped dead";
}

TEST_F(OnFlatGround, WheelPoseSpinsWithTheWheelAndFollowsSteering) {
    car.steer(25);
    Vec3 pos;
    Quat rot;
    // No step runs between steering and reading the pose, so the pose must follow the current
    // steer angle straight away.
    car.frontLeft().getWorldPose(pos, rot);
    // Turning the forward axis right by 25 degrees gives it an x of sin 25, about 0.423. The wheel
    // has to be unspun for this, as rolling about the axle would tilt the forward axis up or down
    // and shrink x.
    EXPECT_NEAR((rot * kForward).x, std::sin(glm::radians(25.0f)), 1e-3f);
    car.steer(0);
    car.drive(400);
    s.run(0.5);
    car.rearLeft().getWorldPose(pos, rot);
    // Rolling tips the wheel's up axis towards +z or -z depending on the direction, hence the
    // absolute value.
    EXPECT_GT(std::abs((rot * kUp).z), 1e-3f) << "a rolling wheel's drawn pose turns about its axle";
}

TEST_F(OnFlatGround, CarLeavingTheGroundHasNoGroundHit) {
    car.root->setPosition({0, 20, 0});
    // Ground contact is worked out during a step, so one is run after the car has been lifted.
    s.step();
    for (WheelCollider* w : car.wheels) {
        EXPECT_FALSE(w->isGrounded());
        WheelHit hit;
        EXPECT_FALSE(w->getGroundHit(hit));
    }
    Vec3 pos;
    Quat rot;
    car.frontLeft().getWorldPose(pos, rot);
    // Compared with the root instead of a fixed height, because the car is already falling. With
    // no load on the spring the wheel hangs the whole 0.25 below.
    EXPECT_NEAR(car.root->position().y - pos.y, 0.25f, 0.01f) << "hangs at full extension";
}

TEST(Wheels, SameInputsGiveTheSamePoseInTwoWorlds) {
    // Builds the same world and plays the same inputs into it. They depend on the step index
    // alone, with no clock or random source. The steering swings 20 degrees each way about every
    // 209 steps, the motor stops after 300 steps, and the rear brakes are on for steps 251 to 279,
    // which overlaps the motor.
    auto drive = [](Scene& s) {
        s.ground(500);
        s.box("Block", {3, 1, 30}, {2, 2, 2});
        Car car = makeCar(s, "Car", {0, 1, 0});
        for (int i = 0; i < 400; ++i) {
            car.drive(i < 300 ? 800.0f : 0.0f);
            car.steer(20 * std::sin(i * 0.03f));
            car.brakeRear(i > 250 && i < 280 ? 5000.0f : 0.0f);
            s.step();
        }
        return std::make_pair(car.root->position(), car.root->rotation());
    };
    Scene a, b;
    const auto [pa, ra] = drive(a);
    const auto [pb, rb] = drive(b);
    // Two cars that never moved would also match, so this makes sure the drive covered some
    // distance.
    EXPECT_GT(glm::length(pa), 10.0f);
    // Compared without a tolerance on purpose: the two runs must agree to the last bit, not just
    // closely.
    EXPECT_EQ(pa, pb);
    EXPECT_EQ(ra, rb);
}

TEST(Wheels, AWheelWithoutABodyIsReported) {
    Scene s;
    s.world.createObject("Loose").addComponent<WheelCollider>();
    s.step();
    // The second step gives the wheel a chance to log its message again; the line count below
    // shows that it does not.
    s.step();
    EXPECT_TRUE(s.world.log().contains("WheelCollider on \"Loose\" has no Rigidbody on it or a parent"));
    EXPECT_EQ(s.world.log().lines().size(), 1u) << "reported once";
}

TEST(Wheels, SettingsReadFromDataAndBadOnesAreNamed) {
    Scene s;
    auto& w = s.world.createObject("W").addComponent<WheelCollider>();
    const FieldInfo* spring = w.type().field("suspensionSpring");
    const FieldInfo* friction = w.type().field("sidewaysFriction");
    ASSERT_TRUE(spring && friction);
    // The values written here hold no references to objects or assets, so a resolver that finds
    // nothing is enough.
    struct NoRefs : RefResolver {
        std::shared_ptr<SceneObject> object(const Json&) const override { return nullptr; }
        std::shared_ptr<Asset> asset(std::type_index, const Json&) const override { return nullptr; }
    } refs;
    // Names two of the settings, so the damper must keep the value it had before the write.
    spring->write(w, Json{{"spring", 50000}, {"targetPosition", 0.5}}, refs);
    EXPECT_EQ(w.suspensionSpring.spring, 50000);
    EXPECT_EQ(w.suspensionSpring.damper, 4500) << "unnamed settings keep their values";
    EXPECT_EQ(w.suspensionSpring.targetPosition, 0.5f);
    friction->write(w, Json{{"stiffness", 0.4}}, refs);
    EXPECT_FLOAT_EQ(w.sidewaysFriction.stiffness, 0.4f);

    struct Case { const FieldInfo* field; Json value; const char* message; };
    // In the last row each number is acceptable alone; it is the pair that breaks the rule, since
    // 0.9 is greater than 0.5.
    const Case cases[] = {
        {spring, Json{{"sprung", 1}}, "spring has no setting \"sprung\""},
        {spring, Json{{"damper", "hard"}}, "spring.damper: expected a number"},
        {spring, Json(3), "expected spring as an object"},
        {friction, Json{{"extremumSlip", 0.9}, {"asymptoteSlip", 0.5}}, "extremumSlip <= asymptoteSlip"},
    };
    for (const Case& c : cases) {
        try {
            c.field->write(w, c.value, refs);
            ADD_FAILURE() << "no error for " << c.message;
        } catch (const DataError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
    EXPECT_EQ(w.suspensionSpring.spring, 50000) << "a rejected value changes nothing";
}

TEST(Wheels, FrictionCurveRisesToItsPeakThenFallsToTheAsymptote) {
    // The peak is grip 1.0 at slip 0.2, falling to 0.6 at slip 0.5, and everything is doubled by
    // the stiffness of 2. Slip 0.1 is half way up: 0.5 * 2 = 1.0. Slip 0.35 is half way down: 0.8
    // * 2 = 1.6. From 0.5 on the grip stays at 0.6 * 2 = 1.2. The sign of the slip is ignored, so
    // -0.2 gives the full 2.0.
    const WheelFrictionCurve c{0.2f, 1.0f, 0.5f, 0.6f, 2.0f};
    struct Case { float slip, grip; };
    for (const Case& k : {Case{0, 0}, Case{0.1f, 1.0f}, Case{-0.2f, 2.0f}, Case{0.35f, 1.6f}, Case{0.5f, 1.2f}, Case{3, 1.2f}})
        EXPECT_NEAR(c.evaluate(k.slip), k.grip, 1e-5f) << "slip " << k.slip;
}
