// Rigid bodies: gravity and landing, teleports, forces, constraints, kinematic travel, compound
// bodies and bad settings.
#include "tests/physics/physics_fixture.h"

#include <gtest/gtest.h>

#include <functional>

using namespace engine;
using namespace physics_fixture;

// Half a second of free fall covers a little over 1.2 m, which takes the crate from 5 to below 4.
// At rest its centre is half its height above the ground's top, so 0.5. The rotation is compared
// by the absolute dot product because a quaternion and its negative are the same rotation.
TEST(Bodies, FallingBoxLandsAndRestsOnGround) {
    Scene s;
    s.ground();
    SceneObject& crate = s.body("Crate", {0, 5, 0}, {1, 1, 1});
    s.run(0.5);
    EXPECT_LT(crate.position().y, 4.0f) << "falls under gravity";
    s.run(3);
    EXPECT_NEAR(crate.position().y, 0.5f, 0.03f);
    EXPECT_NEAR(glm::length(crate.getComponent<Rigidbody>()->velocity()), 0.0f, 0.05f);
    EXPECT_NEAR(std::abs(glm::dot(crate.rotation(), Quat(1, 0, 0, 0))), 1.0f, 1e-3f) << "lands flat";
}

TEST(Bodies, SettingPositionTeleportsDynamicBodyAndKeepsVelocity) {
    Scene s;
    SceneObject& ball = s.body("Ball", {0, 0, 0}, {1, 1, 1});
    auto& rb = *ball.getComponent<Rigidbody>();
    rb.useGravity = false;
    rb.setVelocity({1, 0, 0});
    s.step();
    // The new position replaces the 0.02 m already travelled, and the kept velocity then adds one
    // step of 1 * 0.02, which gives 50.02. The ray afterwards shows that the collider moved along
    // with the object.
    ball.setPosition({50, 10, 0});
    s.step();
    EXPECT_NEAR(ball.position().x, 50.02f, 1e-3f);
    EXPECT_NEAR(ball.position().y, 10.0f, 1e-3f);
    EXPECT_NEAR(rb.velocity().x, 1.0f, 1e-4f);
    EXPECT_EQ(s.physics().raycast({50, 20, 0}, {0, -1, 0})->collider, ball.getComponent<Collider>()) << "queries see the new pose";
}

TEST(Bodies, ForceModesChangeVelocityAsDocumented) {
    // Force is divided by the mass and multiplied by the step, giving 0.1. Acceleration ignores
    // the mass, giving 0.2. Impulse ignores the step, giving 5. VelocityChange ignores both,
    // giving 10.
    struct Case { ForceMode mode; float expected; }; // m/s after one 0.02 s step, mass 2, push of 10
    const Case cases[] = {
        {ForceMode::Force, 10.0f / 2 * 0.02f},
        {ForceMode::Acceleration, 10.0f * 0.02f},
        {ForceMode::Impulse, 10.0f / 2},
        {ForceMode::VelocityChange, 10.0f},
    };
    for (const Case& c : cases) {
        Scene s;
        auto& rb = *s.body("Puck", {0, 0, 0}, {1, 1, 1}, 2).getComponent<Rigidbody>();
        rb.useGravity = false;
        rb.addForce({10, 0, 0}, c.mode);
        s.step();
        EXPECT_NEAR(rb.velocity().x, c.expected, 1e-4f) << "mode " << int(c.mode);
        // No push is added before this step. A Force still held over would bring the first case to
        // 0.2 instead of leaving it at 0.1.
        s.step();
        EXPECT_NEAR(rb.velocity().x, c.expected, 1e-4f) << "forces last one step only, mode " << int(c.mode);
    }
}

TEST(Bodies, ForceAtAnOffsetPointSpinsTheBody) {
    Scene s;
    auto& rb = *s.body("Plank", {0, 0, 0}, {4, 0.2f, 1}).getComponent<Rigidbody>();
    rb.useGravity = false;
    // The torque is the offset crossed with the push: (2, 0, 0) x (0, 0, 10) = (0, -20, 0), hence
    // the negative spin about y. The offset costs no linear speed, so with the default mass of 1
    // the centre still gets the full 10 m/s.
    rb.addForceAtPosition({0, 0, 10}, {2, 0, 0}, ForceMode::Impulse);
    s.step();
    EXPECT_LT(rb.angularVelocity().y, -0.1f) << "a push at +x towards +z turns the plank about -y";
    EXPECT_NEAR(rb.velocity().z, 10.0f, 1e-3f);
}

TEST(Bodies, ConstraintsFreezeAxes) {
    Scene s;
    SceneObject& o = s.body("Slider", {0, 3, 0}, {1, 1, 1});
    auto& rb = *o.getComponent<Rigidbody>();
    // Three things act on the body: gravity on the frozen y axis, a torque on the frozen rotation
    // and a push along the free x axis. Only the last may show, as 3 m/s for 1 s = 3 m.
    rb.constraints = FreezePositionY;
    rb.freezeRotation = true;
    rb.addTorque({0, 50, 0}, ForceMode::Impulse);
    rb.addForce({3, 0, 0}, ForceMode::VelocityChange);
    s.run(1);
    EXPECT_NEAR(o.position().y, 3.0f, 1e-4f) << "gravity cannot move a frozen axis";
    EXPECT_NEAR(o.position().x, 3.0f, 0.05f);
    EXPECT_NEAR(glm::length(rb.angularVelocity()), 0.0f, 1e-5f);
}

TEST(Bodies, DragSlowsAsOneOverOnePlusDragTimesStep) {
    Scene s;
    auto& rb = *s.body("Drifter", {0, 0, 0}, {1, 1, 1}).getComponent<Rigidbody>();
    rb.useGravity = false;
    rb.drag = 2;
    rb.setVelocity({10, 0, 0});
    s.run(1);
    // Each of the 50 steps divides the speed by 1.04, which leaves about 1.41 m/s. Smooth
    // exponential decay would leave about 1.35, just outside the tolerance, so this pins the
    // per-step formula.
    EXPECT_NEAR(rb.velocity().x, 10.0f * std::pow(1.0f / (1 + 2 * 0.02f), 50.0f), 0.05f);
}

TEST(Bodies, KinematicBodyTravelsToMoveTargetAndPushesDynamicOnes) {
    Scene s;
    s.ground();
    SceneObject& pusher = s.body("Pusher", {-3, 1, 0}, {1, 2, 3});
    auto& kin = *pusher.getComponent<Rigidbody>();
    kin.isKinematic = true;
    SceneObject& crate = s.body("Crate", {0, 0.5f, 0}, {1, 1, 1});
    s.run(1);
    EXPECT_NEAR(pusher.position().y, 1.0f, 1e-5f) << "kinematic bodies ignore gravity";
    // A fresh target is given before each step, 0.05 m further on, so 100 steps carry the pusher
    // from -3 to 2. Its front face starts at -2.5 and meets the crate's side at -0.5 after about
    // 40 steps, then ends at 2.5, so the crate's centre has to be beyond that.
    for (int i = 1; i <= 100; ++i) {
        kin.movePosition({-3 + 0.05f * i, 1, 0});
        s.step();
    }
    EXPECT_NEAR(pusher.position().x, 2.0f, 1e-4f);
    EXPECT_GT(crate.position().x, 2.4f) << "the crate was shoved ahead of the pusher";
}

TEST(Bodies, CollidersUnderABodyMoveWithItAsOneCompound) {
    Scene s;
    s.ground();
    SceneObject& cart = s.body("Cart", {0, 3, 0}, {2, 0.5f, 2});
    // The mast is placed in world space, 1 m above the cart's centre. The cart is 0.5 high and
    // settles at 0.25, so the mast must end at 1.25, and its height of 2 gives extents of 1.
    SceneObject& mast = s.box("Mast", {0, 4, 0}, {0.2f, 2, 0.2f}, false, &cart);
    s.run(3);
    auto* mastCollider = mast.getComponent<Collider>();
    EXPECT_EQ(mastCollider->attachedRigidbody(), cart.getComponent<Rigidbody>());
    EXPECT_NEAR(cart.position().y, 0.25f, 0.03f);
    EXPECT_NEAR(mast.position().y, 1.25f, 0.03f) << "the child rides on the body";
    const Bounds b = mastCollider->bounds();
    EXPECT_NEAR(b.center.y, 1.25f, 0.05f);
    EXPECT_NEAR(b.extents.y, 1.0f, 0.06f);
}

TEST(Bodies, AddingAndRemovingARigidbodyChangesWhetherCollidersMove) {
    Scene s;
    s.ground();
    SceneObject& rock = s.box("Rock", {0, 3, 0}, {1, 1, 1});
    s.run(0.5);
    EXPECT_FLOAT_EQ(rock.position().y, 3.0f) << "a collider alone is static";
    auto& rb = rock.addComponent<Rigidbody>();
    s.run(2);
    EXPECT_NEAR(rock.position().y, 0.5f, 0.03f);
    // The body has to be gone before the rock is lifted again, because a body still present in the
    // next run would make it fall.
    s.world.destroy(rb);
    s.world.frame(0.02); // the removal lands at the end of this frame
    rock.setPosition({0, 3, 0});
    s.run(1);
    EXPECT_FLOAT_EQ(rock.position().y, 3.0f) << "static again once the body is gone";
}

TEST(Bodies, ChangedColliderSizeRebuildsTheShape) {
    Scene s;
    s.ground();
    SceneObject& crate = s.body("Crate", {0, 1, 0}, {1, 1, 1});
    s.run(2);
    // The size is a plain field, so no call announces the change and the step has to notice it.
    // The box grows about its centre and now reaches 1 m below the ground's top, and it must be
    // pushed up until the centre is at 3 / 2 = 1.5.
    crate.getComponent<BoxCollider>()->size = {1, 3, 1};
    s.run(2);
    EXPECT_NEAR(crate.position().y, 1.5f, 0.05f);
}

// Bad values stored in fields are logged with the object's name at the next step, and the world
// keeps running. Bad arguments to a call throw at once, as the NaN force and the all-zero
// quaternion, which describes no rotation, show below.
TEST(Bodies, BadSettingsAreReportedWithTheObjectName) {
    Scene s;
    s.body("Ghost", {0, 0, 0}, {1, 1, 1}, 0);
    s.box("Sliver", {5, 0, 0}, {1, -1, 1});
    s.step();
    EXPECT_TRUE(s.world.log().contains("Rigidbody mass must be positive, got 0 on \"Ghost\""));
    EXPECT_TRUE(s.world.log().contains("BoxCollider size must be positive and finite, got (1, -1, 1)"));
    EXPECT_TRUE(s.world.log().contains("on \"Sliver\""));

    auto& rb = *s.world.find("Ghost")->getComponent<Rigidbody>();
    EXPECT_THROW(rb.addForce({NAN, 0, 0}), std::invalid_argument);
    EXPECT_THROW(rb.moveRotation(Quat(0, 0, 0, 0)), std::invalid_argument);
}

TEST(Bodies, PhysicsOfAWorldWithoutPhysicsIsAClearError) {
    World bare;
    try {
        // The message has to name installPhysics, so that whoever forgot the call can see what to
        // add.
        physicsOf(bare);
        FAIL() << "expected an error";
    } catch (const std::logic_error& e) {
        EXPECT_NE(std::string(e.what()).find("installPhysics"), std::string::npos);
    }
}

TEST(Bodies, RestingBodySleepsAndWakesWhenPushed) {
    Scene s;
    s.ground();
    auto& rb = *s.body("Crate", {0, 0.5f, 0}, {1, 1, 1}).getComponent<Rigidbody>();
    s.run(4);
    EXPECT_TRUE(rb.isSleeping());
    // The push wakes the body inside the call, before another step runs. At 5 m/s it would cover 1
    // m in 0.2 s, and the bound of 0.3 leaves room for friction.
    rb.addForce({0, 0, 5}, ForceMode::VelocityChange);
    EXPECT_FALSE(rb.isSleeping());
    s.run(0.2);
    EXPECT_GT(rb.object().position().z, 0.3f);
}

TEST(Bodies, ColliderParentedUnderABodyRidesWithIt) {
    Scene s;
    SceneObject& sled = s.body("Sled", {0, 0, 0}, {2, 0.5f, 2});
    auto& rb = *sled.getComponent<Rigidbody>();
    rb.useGravity = false;
    SceneObject& crate = s.box("Crate", {0, 1, 0}, {1, 1, 1});
    // This step runs while the crate is still a static collider of its own, so the reparenting has
    // to hand an existing shape over to the sled. After 1 s at 2 m/s the ray at x = 2 meets the
    // crate's top at 1 + 0.5 = 1.5.
    s.step();
    crate.setParent(&sled);
    rb.setVelocity({2, 0, 0});
    s.run(1);
    EXPECT_EQ(crate.getComponent<Collider>()->attachedRigidbody(), &rb);
    EXPECT_NEAR(crate.position().x, 2.0f, 0.05f);
    EXPECT_NEAR(s.physics().raycast({2, 10, 0}, {0, -1, 0})->point.y, 1.5f, 1e-3f) << "the crate's shape moved too";
}

TEST(Bodies, AttachedRigidbodyFollowsBodiesAndParentsAsTheyChange) {
    Scene s;
    SceneObject& car = s.world.createObject("Car");
    SceneObject& trailer = s.body("Trailer", {0, 0, 5}, {1, 1, 1});
    SceneObject& axle = s.world.createObject("Axle", &car);
    auto& wheel = s.world.createObject("Wheel", &axle).addComponent<WheelCollider>();
    auto& crate = *s.box("Crate", {0, 1, 0}, {1, 1, 1}, false, &axle).getComponent<Collider>();
    // Asked straight after each change with no step in between, so the answer must follow the
    // hierarchy as it stands: the nearest enabled body at or above the collider. A body handed to
    // destroy stops counting at once, even though its removal waits for the end of the frame.
    auto expectBody = [&](Rigidbody* want, const char* after) {
        EXPECT_EQ(wheel.attachedRigidbody(), want) << after;
        EXPECT_EQ(crate.attachedRigidbody(), want) << after;
    };
    expectBody(nullptr, "nothing above");
    auto& carBody = car.addComponent<Rigidbody>();
    expectBody(&carBody, "a body added to the grandparent");
    auto& axleBody = axle.addComponent<Rigidbody>();
    expectBody(&axleBody, "a nearer body added");
    axleBody.setEnabled(false);
    expectBody(&carBody, "the nearer one switched off");
    axle.setParent(&trailer);
    expectBody(trailer.getComponent<Rigidbody>(), "moved under another body");
    s.world.destroy(*trailer.getComponent<Rigidbody>());
    expectBody(nullptr, "that body removed");
}

// A crate asleep on the ground has each setting changed once; the next step must act on it.
TEST(Bodies, SettingsChangedOnASleepingBodyTakeEffectAtTheNextStep) {
    struct Case {
        const char* what;
        // Applied while the crate sleeps. One step follows before the second function checks the
        // result, so a change that fails to reach the sleeping body shows up there.
        std::function<void(Scene&, SceneObject& crate)> change;
        std::function<void(Scene&, SceneObject& crate)> expect;
    };
    const Case cases[] = {
        {"a larger box lifts it", [](Scene&, SceneObject& c) { c.getComponent<BoxCollider>()->size = {1, 3, 1}; },
         [](Scene& s, SceneObject& c) {
             EXPECT_NEAR(c.getComponent<BoxCollider>()->bounds().size().y, 3, 0.01f);
             s.run(2);
             EXPECT_NEAR(c.position().y, 1.5f, 0.05f);
         }},
        {"a trigger falls through the ground", [](Scene&, SceneObject& c) { c.getComponent<BoxCollider>()->isTrigger = true; },
         [](Scene& s, SceneObject& c) {
             // Half a second of falling covers more than 1.2 m, which takes the centre from 0.5
             // well below -0.3. A crate still held by the ground would stay at 0.5.
             s.run(0.5);
             EXPECT_LT(c.position().y, -0.3f);
         }},
        {"the ground switched off drops it",
         [](Scene& s, SceneObject&) { s.world.find("Ground")->getComponent<BoxCollider>()->setEnabled(false); },
         [](Scene& s, SceneObject& c) {
             s.run(0.5);
             EXPECT_LT(c.position().y, -0.3f);
         }},
        {"a heavier body takes less from an impulse", [](Scene&, SceneObject& c) { c.getComponent<Rigidbody>()->mass = 4; },
         [](Scene&, SceneObject& c) {
             // Velocity is read right after the push with no step between, so the impulse has to
             // count at once: 8 / 4 = 2 m/s, where the old mass of 1 would give 8. Taking the
             // difference cancels any speed left from settling.
             auto& rb = *c.getComponent<Rigidbody>();
             const float before = rb.velocity().x;
             rb.addForce({8, 0, 0}, ForceMode::Impulse);
             EXPECT_NEAR(rb.velocity().x - before, 2, 1e-4f);
         }},
        {"a kinematic body stays where it is put",
         [](Scene&, SceneObject& c) { c.getComponent<Rigidbody>()->isKinematic = true; },
         [](Scene& s, SceneObject& c) {
             c.setPosition({0, 5, 0});
             s.run(0.5);
             EXPECT_NEAR(c.position().y, 5, 1e-4f);
         }},
        {"gravity switched off lets a push carry it up",
         [](Scene&, SceneObject& c) { c.getComponent<Rigidbody>()->useGravity = false; },
         [](Scene& s, SceneObject& c) {
             // At 1 m/s for 1 s the crate rises from 0.5 to about 1.5. Gravity still acting would
             // have brought it back down.
             c.getComponent<Rigidbody>()->setVelocity({0, 1, 0});
             s.run(1);
             EXPECT_GT(c.position().y, 1.4f);
         }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Scene s;
        s.ground();
        SceneObject& crate = s.body("Crate", {0, 0.5f, 0}, {1, 1, 1});
        s.run(4);
        // A crate still awake would pick up the change anyway and the case would prove nothing, so
        // the test stops here if it has not fallen asleep.
        ASSERT_TRUE(crate.getComponent<Rigidbody>()->isSleeping());
        k.change(s, crate);
        s.step();
        k.expect(s, crate);
    }
}
