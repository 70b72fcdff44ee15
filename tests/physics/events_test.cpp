// Trigger and collision events: who hears them, in what order, and what removal, disabling and
// moving an object mid-game do to them.
#include "tests/physics/physics_fixture.h"
#include "platform/engine/reflect.h"

#include <gtest/gtest.h>

using namespace engine;
using namespace physics_fixture;

namespace {

using Events = std::vector<std::string>;

// A floating body that glides along +x through a trigger volume at the origin.
struct GlideThrough : ::testing::Test {
    // Members are built in the order they are declared: the scene first, then the objects inside
    // its world, and the car before the bumper that needs it as parent. Moving one above what it
    // uses would bind it to something not yet built.
    Scene s;
    SceneObject& zone = s.box("Zone", {0, 0, 0}, {2, 2, 2}, true);
    EventLog& zoneLog = zone.addComponent<EventLog>();
    SceneObject& car = s.world.createObject("Car");
    Rigidbody& rb = car.addComponent<Rigidbody>();
    EventLog& carLog = car.addComponent<EventLog>();
    // The collider sits on a child; the script sits on the body's object.
    SceneObject& bumper = s.box("Bumper", {-4, 0, 0}, {1, 1, 1}, false, &car);

    // The bumper was placed at x = -4 in the world while the car stood at the origin. Moving the
    // car to -4 carries it along to -8, so its local position is reset to put it back on the car.
    void SetUp() override {
        car.setPosition({-4, 0, 0});
        bumper.setLocalPosition({0, 0, 0});
        rb.useGravity = false;
        rb.setVelocity({5, 0, 0});
    }
};

} // namespace

TEST_F(GlideThrough, EnterOnceStayEveryStepThenExitToBothSides) {
    s.run(0.44); // front face reaches the zone at x = -1.5 after 0.5 s
    EXPECT_TRUE(zoneLog.events.empty());
    s.run(0.1);
    EXPECT_EQ(zoneLog.take(), (Events{"enter:Bumper"}));
    EXPECT_EQ(carLog.take(), (Events{"enter:Zone"})) << "the body's object hears about its child collider";
    s.step();
    s.step();
    EXPECT_EQ(zoneLog.take(), (Events{"stay:Bumper", "stay:Bumper"}));
    EXPECT_EQ(carLog.take(), (Events{"stay:Zone", "stay:Zone"}));
    // Another second at 5 m/s takes the bumper from about -1.1 to 3.9. It leaves the zone when its
    // centre passes 1.5, where its rear face clears the side at x = 1.
    s.run(1);
    EXPECT_EQ(zoneLog.count("exit:Bumper"), 1);
    EXPECT_EQ(carLog.count("exit:Zone"), 1);
    EXPECT_EQ(zoneLog.events.back(), "exit:Bumper");
    s.run(0.5);
    EXPECT_EQ(zoneLog.count("stay:Bumper") + zoneLog.count("enter:Bumper"), int(zoneLog.events.size()) - 1)
        << "nothing after the exit";
}

TEST_F(GlideThrough, RemovedBodyGetsNothingAndTheZoneHearsItLeaveOnce) {
    // After 1 s the bumper's centre is at x = 1, still short of the 1.5 where it would leave by
    // itself, so the exit below comes from the removal.
    s.run(1);
    ASSERT_EQ(zoneLog.count("enter:Bumper"), 1);
    auto keepCarLog = carLog.sharedSelf(); // read after the object is gone
    s.world.destroy(car);
    s.step(); // the car still counts in this frame's step; removal comes at the frame's end
    ASSERT_EQ(zoneLog.events.back(), "exit:Bumper");
    EXPECT_EQ(zoneLog.count("exit:Bumper"), 1);
    // Both logs are emptied of what the car's last step sent, so anything found after the next
    // half second would come from an object that is gone.
    carLog.take();
    zoneLog.take();
    s.run(0.5);
    EXPECT_TRUE(carLog.events.empty());
    EXPECT_TRUE(zoneLog.events.empty()) << "no events from a removed object";
}

TEST_F(GlideThrough, DisablingOrDeactivatingInsideTheVolumeSendsExitAndReenablingEntersAgain) {
    rb.setVelocity({0, 0, 0});
    car.setPosition({0, 0, 0});
    s.step();
    ASSERT_EQ(zoneLog.take(), (Events{"enter:Bumper"}));
    carLog.take();

    // The exit is sent from inside this call. Both sides hear it because the car's object stays
    // active and only the bumper's collider is off.
    bumper.getComponent<Collider>()->setEnabled(false);
    EXPECT_EQ(zoneLog.take(), (Events{"exit:Bumper"})) << "at once, not at the next step";
    EXPECT_EQ(carLog.take(), (Events{"exit:Zone"}));
    s.run(0.1);
    EXPECT_TRUE(zoneLog.events.empty());
    bumper.getComponent<Collider>()->setEnabled(true);
    s.step();
    EXPECT_EQ(zoneLog.take(), (Events{"enter:Bumper"}));

    // Switching the whole car off tells the zone but not the car. The car's log was emptied before
    // the collider came back on, so it holds just the enter from that return.
    car.setActive(false);
    EXPECT_EQ(zoneLog.take(), (Events{"exit:Bumper"}));
    s.run(0.1);
    EXPECT_TRUE(zoneLog.events.empty());
    EXPECT_TRUE(carLog.events.size() == 1 && carLog.events[0] == "enter:Zone") << "an inactive object hears nothing";
}

TEST_F(GlideThrough, ATriggerMovedByAScriptCountsAtTheNextStep) {
    rb.setVelocity({0, 0, 0});
    s.run(0.1);
    ASSERT_TRUE(zoneLog.events.empty());
    // The zone has no Rigidbody and is moved through its object alone. The next step must compare
    // its new place with a car that is not moving, and do so again when the zone goes away.
    zone.setPosition({-4, 0, 0}); // onto the resting car
    s.step();
    EXPECT_EQ(zoneLog.take(), (Events{"enter:Bumper"}));
    zone.setPosition({20, 0, 0});
    s.step();
    EXPECT_EQ(zoneLog.take(), (Events{"exit:Bumper"}));
}

// The zone overlaps both the ground and the kerb, but none of the three has a Rigidbody, and a
// pair without a body on either side sends no events.
TEST(Events, StaticCollidersInsideATriggerReportNothing) {
    Scene s;
    s.ground();
    auto& log = s.box("Zone", {0, 0, 0}, {4, 4, 4}, true).addComponent<EventLog>();
    s.box("Kerb", {0, 0.2f, 0}, {1, 0.4f, 1});
    s.run(0.2);
    EXPECT_TRUE(log.events.empty());
}

TEST(Events, TriggerOnAMovingBodyFindsStaticColliders) {
    Scene s;
    SceneObject& sensor = s.world.createObject("Sensor");
    auto& rb = sensor.addComponent<Rigidbody>();
    rb.isKinematic = true;
    sensor.addComponent<SphereCollider>().isTrigger = true;
    auto& log = sensor.addComponent<EventLog>();
    s.box("Post", {5, 0, 0}, {1, 1, 1});
    s.step();
    // The sensor moves 0.2 m a step and ends at x = 10, well past the post that spans 4.5 to 5.5,
    // so it has both entered and left. Its kinematic body is what makes the pair with a static
    // collider count.
    for (int i = 1; i <= 50; ++i) {
        rb.movePosition({0.2f * i, 0, 0});
        s.step();
    }
    EXPECT_EQ(log.count("enter:Post"), 1);
    EXPECT_EQ(log.count("exit:Post"), 1);
}

TEST(Events, CollisionBeginsOnceOnBothSidesWithContactDetails) {
    Scene s;
    auto& groundLog = s.ground().addComponent<EventLog>();
    // The crate's underside starts 5 m up and lands after about a second, so two seconds cover the
    // landing and a rest during which no second collision may begin.
    SceneObject& crate = s.body("Crate", {0, 5.5f, 0}, {1, 1, 1});
    auto& crateLog = crate.addComponent<EventLog>();
    s.run(2);
    EXPECT_EQ(crateLog.events, (Events{"collide:Ground"}));
    EXPECT_EQ(groundLog.events, (Events{"collide:Crate"}));
    const Collision& hit = crateLog.lastCollision;
    EXPECT_EQ(hit.collider, s.world.find("Ground")->getComponent<Collider>());
    EXPECT_NEAR(hit.point.y, 0.0f, 0.05f);
    EXPECT_NEAR(std::abs(hit.point.x), 0.0f, 0.51f);
    EXPECT_NEAR(hit.normal.y, 1.0f, 1e-3f) << "points from the ground towards the crate";
    // Free fall over 5 m ends at about 9.9 m/s. Each side gets the other's velocity minus its own,
    // so the crate sees 0 - (-9.9) = +9.9 and the ground sees -9.9. The normal flips in the same
    // way, pointing from the other collider towards the listener.
    const float impact = std::sqrt(2 * 9.81f * 5.0f);
    EXPECT_NEAR(hit.relativeVelocity.y, impact, 0.4f) << "the ground, seen from the falling crate, comes up";
    EXPECT_NEAR(groundLog.lastCollision.relativeVelocity.y, -impact, 0.4f);
    EXPECT_NEAR(groundLog.lastCollision.normal.y, -1.0f, 1e-3f);
}

TEST(Events, AScriptThatSwitchesTheOtherOffDuringEnterStopsItsEvents) {
    struct Remover : Component {
        int enters = 0;
        void onTriggerEnter(Collider& other) override {
            ++enters;
            // Switches the other body off while its enter is still being delivered. The log on the
            // same object must nevertheless hear that enter before the exit it causes, and A's two
            // events must be complete before B's begin.
            other.object().setActive(false);
        }
    };
    Scene s;
    // The type is local to this test, so the fixture's configuration cannot list it, and it is
    // registered here before its first use.
    registerType<Remover>(s.world.registry(), "Remover");
    auto& remover = s.box("Zone", {0, 0, 0}, {4, 4, 4}, true).addComponent<Remover>();
    auto& log = s.world.find("Zone")->addComponent<EventLog>();
    for (const char* name : {"A", "B"}) s.body(name, {0, 0, 0}, {1, 1, 1}).getComponent<Rigidbody>()->useGravity = false;
    s.step();
    EXPECT_EQ(remover.enters, 2);
    EXPECT_EQ(log.events, (Events{"enter:A", "exit:A", "enter:B", "exit:B"}));
    s.run(0.1);
    EXPECT_EQ(log.events.size(), 4u);
}

// Stays of a resting pair nobody listens to are not sent; a listener added later hears the next.
TEST(Events, AListenerAddedToAQuietRestingPairHearsItsStays) {
    Scene s;
    s.ground();
    SceneObject& zone = s.box("Zone", {0, 0.5f, 0}, {3, 3, 3}, true);
    SceneObject& crate = s.body("Crate", {0, 0.5f, 0}, {1, 1, 1});
    s.run(4);
    ASSERT_TRUE(crate.getComponent<Rigidbody>()->isSleeping());
    // The pair is four seconds old by now, so the new listener gets a stay and not an enter. The
    // same holds for the log added to the crate afterwards.
    EventLog& log = zone.addComponent<EventLog>();
    s.step();
    EXPECT_EQ(log.take(), (Events{"stay:Crate"}));
    EventLog& crateLog = crate.addComponent<EventLog>();
    s.step();
    EXPECT_EQ(crateLog.take(), (Events{"stay:Zone"}));
    EXPECT_EQ(log.take(), (Events{"stay:Crate"}));
}

// A world at rest keeps its contacts from step to step; whatever changes one is seen at once.
TEST(Events, ARestingWorldKeepsItsPairsUntilSomethingMoves) {
    Scene s;
    SceneObject& ground = s.ground();
    SceneObject& zone = s.box("Zone", {0, 0.5f, 0}, {3, 3, 3}, true);
    SceneObject& crate = s.body("Crate", {0, 0.5f, 0}, {1, 1, 1});
    SceneObject& post = s.box("Post", {10, 0.5f, 0}, {1, 1, 1});
    EventLog& zoneLog = zone.addComponent<EventLog>();
    EventLog& crateLog = crate.addComponent<EventLog>();
    s.run(4);
    ASSERT_TRUE(crate.getComponent<Rigidbody>()->isSleeping());
    zoneLog.take();
    crateLog.take();
    // One second is 50 steps, hence the 50 identical stays expected. The logs were emptied just
    // before, so the landing itself is not counted.
    s.run(1);
    EXPECT_EQ(zoneLog.take(), Events(50, "stay:Crate")) << "a stay every step while nothing moves";
    EXPECT_EQ(crateLog.count("collide:Ground"), 0) << "a resting contact does not begin again";

    // Something awake nearby: its pairs are read each step, the sleeping crate's kept.
    SceneObject& gate = s.box("Gate", {6, 0.5f, 0}, {1, 3, 3}, true);
    EventLog& gateLog = gate.addComponent<EventLog>();
    SceneObject& puck = s.body("Puck", {3, 0.5f, 0}, {0.5f, 0.5f, 0.5f});
    puck.getComponent<Rigidbody>()->useGravity = false;
    // At 4 m/s for 1.5 s the puck goes from x = 3 to 9. It enters the gate with its centre at 5.25
    // and leaves at 6.75, and it touches neither the zone, which ends at 1.5, nor the post, which
    // starts at 9.5.
    puck.getComponent<Rigidbody>()->setVelocity({4, 0, 0});
    s.run(1.5);
    EXPECT_EQ(gateLog.count("enter:Puck"), 1);
    EXPECT_EQ(gateLog.count("exit:Puck"), 1);
    EXPECT_EQ(zoneLog.count("stay:Crate"), 75) << "the sleeping crate's stays go on, one a step";
    EXPECT_EQ(crateLog.count("collide:Ground"), 0);
    ASSERT_TRUE(crate.getComponent<Rigidbody>()->isSleeping());

    // The post's near side lands at x = 0.4 and the crate reaches to 0.5, so they overlap by 0.1
    // and a contact must begin although the crate was asleep.
    post.setPosition({0.9f, 0.5f, 0}); // a static moved against the sleeping crate
    s.step();
    s.step();
    EXPECT_EQ(crateLog.count("collide:Post"), 1);

    // With its support gone the crate has to wake and fall. The zone's underside is at y = -1, so
    // the exit comes once the crate's top is below that.
    ground.getComponent<Collider>()->setEnabled(false);
    s.run(1.5);
    EXPECT_EQ(zoneLog.count("exit:Crate"), 1) << "the crate falls out of the zone";
    EXPECT_LT(crate.position().y, -1);
}
