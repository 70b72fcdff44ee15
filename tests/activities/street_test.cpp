// Street furniture of the first city: the ramp button, the knock-over poles and the street
// lights under the moving sun.
#include "activity_city.h"
#include "game/activities/ramps_poles.h"

using namespace activitytest;
using engine::Ref;
using engine::SceneObject;

namespace {

// Adds one for each listed object that bears the ramp clone's name, and skips those already marked
// removed, so a ramp that has taken itself away no longer counts.
size_t ramps(engine::World& world) {
    size_t n = 0;
    for (const auto& o : world.objects()) n += !o->removed() && o->name() == "Single_Ramp(Clone)";
    return n;
}

TEST(RampButton, PlacesOneRampThenRestsForSixSeconds) {
    ActivityCity city;
    city.park();
    city.frames(2);
    auto& button = city.on<engine::Button>("RampButton");
    // Both clicks come before the next frame, so the second meets the button just as the first
    // left it.
    button.click();
    button.click();
    city.frames(1);
    EXPECT_EQ(ramps(*city.world), 1u) << "two quick presses place one ramp";
    EXPECT_FALSE(button.interactable);
    // Together with the frame above, 5.9 s stays short of the six seconds and a further 0.2 s goes
    // past them, which pins the rest from both sides.
    city.run(5.9);
    EXPECT_FALSE(button.interactable);
    city.run(0.2);
    EXPECT_TRUE(button.interactable);
    button.click();
    city.frames(1);
    EXPECT_EQ(ramps(*city.world), 1u) << "the first ramp is in the way of the second";
    city.run(12);
    EXPECT_EQ(ramps(*city.world), 0u) << "ramps remove themselves";
}

TEST(RampButton, AnObstacleAheadPlacesNothingAndLeavesTheButtonUsable) {
    ActivityCity city;
    // Facing a bollard 6 m ahead.
    city.drive({30, 0, -150}, 0, 0);
    city.place("City/Bollard", {30, 0.5f, -144});
    city.frames(3);
    // Throws away what was logged so far, so the lines taken after the click can only come from
    // the click and its frame.
    city.world->log().take();
    auto& button = city.on<engine::Button>("RampButton");
    button.click();
    city.frames(1);
    EXPECT_EQ(ramps(*city.world), 0u);
    EXPECT_TRUE(button.interactable);
    EXPECT_EQ(city.on<game::Ramp_Create_Single>("Car0").resetindex, 0);
    const auto lines = city.world->log().take();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Bollard(Clone)"), lines.end()) << "the obstacle's name is logged";
}

TEST(RampButton, LooksAlongTheRoadOverTheWholeRampWhateverThePitch) {
    struct Case {
        const char* what;
        float pitch;            // degrees, nose down
        const char* obstacle;   // a bollard where the ramp would stand, or none
        engine::Vec3 at;        // from the car, which heads along +z
        size_t ramps;
    };
    // The bollard stands 7 m ahead but 2.2 m to the side, off the car's centre line, so a look
    // along the middle alone could miss it.
    for (const Case& c : {Case{"nose down on open ground", 5, nullptr, {}, 1},
                          Case{"a bollard by the ramp's edge", 0, "City/Bollard", {2.2f, 0.5f, 7}, 0}}) {
        SCOPED_TRACE(c.what);
        ActivityCity city;
        city.park();
        if (c.obstacle) city.place(c.obstacle, ActivityCity::kSpot + engine::Vec3{0, 0, -30} + c.at);
        city.frames(3);
        // The pitch is set after the frames and right before the click, so no physics step can
        // level the car in between.
        city.car->object().setEulerAngles({c.pitch, 0, 0});
        city.on<engine::Button>("RampButton").click();
        city.frames(1);
        EXPECT_EQ(ramps(*city.world), c.ramps);
    }
}

TEST(KnockPole, APoleMovedTowardsNegativeAxesVanishesAndComesBack) {
    ActivityCity city;
    city.park();
    city.frames(2);
    Ref<game::PoleRespawn> pole = city.world->findComponents<game::PoleRespawn>().front();
    SceneObject& o = pole->object();
    const engine::Vec3 home = pole->Defaultpos;
    // Calls the trigger handlers directly with the car's body. The car itself stays parked, so
    // nothing but the test moves the pole.
    auto enter = [&] {
        pole->onTriggerEnter(city.carBody());
        pole->onTriggerExit(city.carBody());
    };
    auto bodies = [&] { return o.getComponents<engine::Rigidbody>().size(); };

    // Pushed only towards +x and +z, standing: left alone.
    o.setPosition(home + engine::Vec3{0.4f, 0.02f, 0.4f});
    city.frames(1);
    enter();
    // Waits past respawntime, so a vanishing wrongly started by this entry would already show.
    city.run(pole->respawntime + 0.5);
    EXPECT_TRUE(o.getComponent<engine::MeshRenderer>()->enabled());

    // Knocked over, lying lower than it stood; entered twice, 2.5 s apart.
    o.setPosition(home + engine::Vec3{0.5f, -1.0f, 0});
    o.setEulerAngles({0, 0, 90});
    city.frames(1);
    // Each entry runs a clock of its own. With a respawntime of 3 s, the first entry hides the
    // pole at 3 s and brings it back at 5 s; the second, made at 2.5 s, hides it at 5.5 s and
    // brings it back at 7.5 s. The checks fall at 3.1, 5.1, 5.6 and 7.6 s, each just after one of
    // these changes.
    enter();
    city.run(2.5);
    enter();
    city.run(0.6);
    EXPECT_FALSE(o.getComponent<engine::MeshRenderer>()->enabled()) << "gone respawntime after the entry";
    EXPECT_FALSE(o.getComponent<engine::BoxCollider>()->enabled());
    EXPECT_EQ(bodies(), 0u);
    city.run(2);
    EXPECT_TRUE(o.getComponent<engine::MeshRenderer>()->enabled()) << "back 2 s later";
    // Must hold before the next line, which dereferences the body. The pole had none while it was
    // gone, so this one was added on its return and needs its mass set again.
    ASSERT_EQ(bodies(), 1u);
    EXPECT_EQ(o.getComponent<engine::Rigidbody>()->mass, pole->RigidybodyWeight);
    EXPECT_LT(glm::distance(o.position(), home), 0.05f) << "standing at its place";
    city.run(0.5);
    EXPECT_FALSE(o.getComponent<engine::MeshRenderer>()->enabled()) << "the second entry's own vanishing";
    city.run(2);
    EXPECT_TRUE(o.getComponent<engine::MeshRenderer>()->enabled());
    // Still one body after two rounds: a return must not add a second.
    EXPECT_EQ(bodies(), 1u);
    EXPECT_LT(glm::distance(o.position(), home), 0.05f);
}

TEST(KnockPole, ACarKnocksItOverAndDrivingBackPastItsPlaceBringsItBack) {
    ActivityCity city;
    Ref<game::PoleRespawn> pole = city.world->findComponents<game::PoleRespawn>().front();
    const engine::Vec3 home = pole->Defaultpos, ground = home - engine::Vec3{0, 1.2f, 0};
    city.drive(ground + engine::Vec3{-14, 0, 0}, 90, 50);
    city.run(2.5);
    const engine::Vec3 knocked = pole->object().position();
    EXPECT_GT(glm::distance(knocked, home), 1.0f) << "the car took it along";

    // Back past its place, slowly: an entry into its reach with the pole away.
    city.drive(ground + engine::Vec3{-40, 0, 0}, 90, 0);
    // Leaves the car 40 m away for a second, so that the next drive past is a new entry into the
    // pole's reach.
    city.run(1);
    city.drive(ground + engine::Vec3{0, 0, -12}, 0, 25);
    city.run(pole->respawntime + 2.5);
    EXPECT_LT(glm::distance(pole->object().position(), home), 0.05f);
}

TEST(StreetLights, OnAboveOneHundredAndFiftyDegreesOfSun) {
    // 150 itself is still off. A sun at -1 counts as lit just like 359, so a negative angle must
    // not be taken for a small one.
    for (auto [angle, on] : {std::pair{0.f, false}, {90.f, false}, {150.f, false}, {150.5f, true}, {359.f, true}, {-1.f, true}})
        EXPECT_EQ(game::PoleController::lightsOn(angle), on) << angle;
}

TEST(StreetLights, SwitchAsTheSunGoesRoundButNotALampAddedLater) {
    ActivityCity city;
    auto& sun = city.on<game::SunCycle>("Sun");
    auto lit = [&] {
        size_t n = 0;
        // A lamp counts as lit only with both its light and its mesh showing.
        for (const auto& lamp : city.on<game::PoleController>("StreetLights").ObjectsNew)
            n += lamp->getComponent<engine::Light>()->enabled() && lamp->getComponent<engine::MeshRenderer>()->enabled();
        return n;
    };
    const size_t lamps = city.on<game::PoleController>("StreetLights").ObjectsNew.size();
    // Without any lamps the comparisons below would hold for nothing.
    ASSERT_GT(lamps, 0u);
    city.frames(1);
    EXPECT_EQ(lit(), 0u) << "daylight at the start";
    SceneObject& late = city.place("Activities/StreetLamp", ActivityCity::kSpot);
    auto* lateLight = late.getComponentInChildren<engine::Light>();

    sun.dayLength = 8; // a day in 8 s: night comes after about (180 - 50) / 360 of it
    // The sun turns 45 degrees a second from about 50: after 3.2 s it is near 194, above 150, and
    // 4.5 s later near 396, which is 36 again and daylight.
    city.run(3.2);
    EXPECT_EQ(lit(), lamps) << "night: sun angle " << sun.angle();
    EXPECT_TRUE(lateLight->enabled());
    city.run(4.5);
    EXPECT_EQ(lit(), 0u) << "morning: sun angle " << sun.angle();
    EXPECT_TRUE(lateLight->enabled()) << "a lamp made after the start is never switched";
}

} // namespace
