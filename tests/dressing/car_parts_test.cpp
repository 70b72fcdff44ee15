// The car parts' key toggles, blinkers and the neon projector.
#include "dressing_world.h"

#include "game/dressing/blinkers.h"
#include "game/dressing/key_toggles.h"
#include "game/dressing/neon_golge.h"
#include "game/dressing/network_seam.h"
#include "platform/vehicle/car_controller.h"

namespace dressing_testing {
namespace {

using namespace game;

// Steps the part scripts frame by frame and looks at the component each one acts on. Keys go in
// through setKey() or release(), and a script reacts when a frame runs, so results are read only
// after frame(), release() or run(). The switches turn blinker components on and off, the blinkers
// add up game time to show and hide their lamps, and the neon projector turns its own object to
// follow the car it hangs under.
struct CarParts : DressingWorld {};

TEST_F(CarParts, EachPartFlipsWhenItsKeyIsReleasedAndOnlyThen) {
    struct Case {
        const char* script;
        const char* component;
        const char* key;
    };
    const Case cases[] = {
        {"EnableBreaklight", "MeshRenderer", "space"}, {"EnableFoglight", "MeshRenderer", "f"},
        {"EnableHeadlight", "MeshRenderer", "h"},      {"EnableHeadlamp", "Light", "h"},
        {"EnableSound", "AudioSource", "p"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        SceneObject& part = world.createObject(c.script);
        // The target is added before the script, so it is there whenever the script first looks
        // for it.
        Component& target = part.addComponent(*world.registry().find(c.component));
        part.addComponent(*world.registry().find(c.script));
        world.frame(0.02);
        // Press and release get a frame each, which separates a script that reacts to the press
        // from one that waits for the release.
        world.input().setKey(c.key, true);
        world.frame(0.02);
        EXPECT_TRUE(target.enabled()) << "a key held down changes nothing";
        world.input().setKey(c.key, false);
        world.frame(0.02);
        EXPECT_FALSE(target.enabled()) << "released: off";
        release({"x"});
        EXPECT_FALSE(target.enabled()) << "another key leaves it";
        release({c.key});
        EXPECT_TRUE(target.enabled()) << "released again: on";
        // Two rows use h, so a part left behind would go on reacting during a later row.
        world.destroy(part);
    }
}

TEST_F(CarParts, OneKeyDrivesEveryPartThatListensToIt) {
    auto& lamp = add<Light>("Lamp");
    lamp.object().addComponent<EnableHeadlamp>();
    auto& mesh = add<MeshRenderer>("Headlight");
    mesh.object().addComponent<EnableHeadlight>();
    world.frame(0.02);
    release({"h"});
    EXPECT_FALSE(lamp.enabled());
    EXPECT_FALSE(mesh.enabled());
}

TEST_F(CarParts, DoorOpensOnOClosesOnCAndBothInOneFrameEndClosed) {
    auto& animator = add<Animator>("Door");
    animator.states = {"Idle", "OpenDoor", "CloseDoor"};
    auto& door = animator.object().addComponent<DoorLeft>();
    world.frame(0.02);
    // The test never assigns Mydoor; the script has found the animator on its own object.
    EXPECT_EQ(door.Mydoor.get(), &animator);
    release({"o"});
    EXPECT_EQ(animator.currentState(), "OpenDoor");
    release({"c"});
    EXPECT_EQ(animator.currentState(), "CloseDoor");
    // Both requests fall in one frame and both are carried out, so the later one decides the
    // state.
    release({"o", "c"});
    EXPECT_EQ(animator.currentState(), "CloseDoor") << "open asked first, then close";
}

// A blinker lamp with its switch: `B` the blinker, `S` the switch, both on one object.
template <class B, class S>
struct BlinkerOn {
    // Plain pointers to components that live on an object in the world; they hold only as long as
    // that object does.
    MeshRenderer* lamp;
    B* blinker;
    S* toggle;
    explicit BlinkerOn(DressingWorld& w, const std::string& name, bool running) {
        lamp = &w.add<MeshRenderer>(name);
        blinker = &lamp->object().template addComponent<B>();
        toggle = &lamp->object().template addComponent<S>();
        // Set before any frame has run, so a blinker passed false has not counted any time when
        // the test begins.
        blinker->setEnabled(running);
    }
};

TEST_F(CarParts, BlinkerIsDarkForHalfASecondThenLitAndDarkAgainAtTheSecond) {
    auto& lamp = add<MeshRenderer>("Flasher");
    lamp.setEnabled(false);
    auto& blinker = lamp.object().addComponent<EnableLights>();
    // Frames of 1/8 s: lit from 0.5 s, dark again at 1.0 s, lit at 1.5 s.
    const bool lit[] = {false, false, false, true, true, true, true, false, false, false, false, true};
    for (int i = 0; i < 12; ++i) {
        // An eighth of a second is exact in binary, so the sums meet 0.5 and 1.0 exactly and the
        // lamp changes on the frame named in the table.
        world.frame(0.125);
        EXPECT_EQ(lamp.enabled(), lit[i]) << "after " << (i + 1) * 0.125 << " s";
    }
    // The timer starts again at 1.0 s, so 1.5 s in all leaves 0.5.
    EXPECT_FLOAT_EQ(blinker.timer, 0.5f);
}

TEST_F(CarParts, AFrameLongerThanTheCycleShowsAndHidesAndEndsDark) {
    auto& lamp = add<MeshRenderer>("Flasher");
    auto& blinker = lamp.object().addComponent<EnableMarker>();
    world.setTimeScale(4);
    world.frame(0.3); // 1.2 s of game time
    EXPECT_FALSE(lamp.enabled());
    // The single step passes both the 0.5 s and the 1.0 s mark. The timer goes back to 0 and does
    // not carry the 0.2 s left over.
    EXPECT_EQ(blinker.timer, 0);
}

TEST_F(CarParts, SwitchesStartAndStopTheirBlinkersAndLeaveTheLampOff) {
    BlinkerOn<EnableMarker, EnableScriptLeft> left(*this, "Left", false);
    BlinkerOn<EnableMarker, EnableScriptRight> right(*this, "Right", false);
    BlinkerOn<EnableLights, EnableScript> flasher(*this, "Flasher", false);
    world.frame(0.02);

    release({"q"});
    EXPECT_TRUE(left.blinker->enabled());
    EXPECT_FALSE(right.blinker->enabled());
    // 0.7 s lies between the lighting at 0.5 s and the darkening at 1.0 s, so the lamp must be
    // lit.
    run(0.7);
    EXPECT_TRUE(left.lamp->enabled()) << "blinking";

    // Left was on and right was off, so one T swaps them: each switch flips its own blinker and
    // does not copy the other.
    release({"t"});
    EXPECT_FALSE(left.blinker->enabled()) << "T flips each side on its own";
    EXPECT_TRUE(right.blinker->enabled());
    EXPECT_FALSE(left.lamp->enabled()) << "a stopped blinker leaves its lamp off";
    const float kept = left.blinker->timer;
    run(0.5);
    EXPECT_FALSE(left.lamp->enabled());
    EXPECT_FLOAT_EQ(left.blinker->timer, kept) << "and keeps its timer";

    release({"q", "t"});
    EXPECT_FALSE(left.blinker->enabled()) << "Q and T together: flipped twice";
    EXPECT_FALSE(left.lamp->enabled());
    EXPECT_FALSE(right.blinker->enabled()) << "T alone on the right";

    release({"p"});
    EXPECT_TRUE(flasher.blinker->enabled());
    EXPECT_FALSE(left.blinker->enabled() || right.blinker->enabled()) << "P is the flasher's only";
}

// The members are initialised in this order: neon needs car as its parent, and projector needs
// neon. The controller joins the car in the constructor, before the first frame, by which time the
// projector must be able to find it.
struct NeonUnderACar : DressingWorld {
    SceneObject& car = world.createObject("Car");
    SceneObject& neon = world.createObject("NeonProjector", &car);
    NeonGolge& projector = neon.addComponent<NeonGolge>();
    NeonUnderACar() { car.addComponent<vehicle::CarController>(); }
};

TEST_F(NeonUnderACar, PointsDownTurnedWithTheHeadingOnly) {
    car.setEulerAngles({10, 30, 15}); // pitched, turned and rolled
    world.frame(0.02);
    EXPECT_EQ(projector.root.get(), &car);
    const Vec3 angles = neon.eulerAngles();
    // Only x is compared. At 90 degrees of pitch the other two angles no longer have a unique
    // value, so the directions below check the rest.
    EXPECT_NEAR(angles.x, 90, 0.5f);
    EXPECT_NEAR(glm::dot(neon.forward(), Vec3(0, -1, 0)), 1, 1e-3f) << "straight down";
    // The car's forward direction with its height removed and its length restored, which leaves
    // the heading without the pitch.
    const Vec3 heading = glm::normalize(Vec3(car.forward().x, 0, car.forward().z));
    EXPECT_NEAR(glm::dot(neon.up(), heading), 1, 1e-3f) << "its top faces where the car heads";
}

TEST_F(NeonUnderACar, DoesNothingOnAnotherPlayersCar) {
    // Replaced before the first frame, so the projector never sees this car as its own player's.
    world.service<NetworkSeam>().isMine = [](const SceneObject&) { return false; };
    car.setEulerAngles({0, 30, 0});
    world.frame(0.02);
    EXPECT_FALSE(projector.root);
    // As a child the projector inherits the car's turn of 30 degrees, and it still faces along the
    // car because nothing has turned it down.
    EXPECT_NEAR(glm::dot(neon.forward(), car.forward()), 1, 1e-4f) << "left as the car carries it";
}

} // namespace
} // namespace dressing_testing
