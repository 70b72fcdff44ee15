// Animated props, the baked collider, the lamp in a volume, the screen reducers and the small
// utility scripts.
#include "dressing_world.h"

#include "game/dressing/network_seam.h"
#include "game/dressing/props.h"
#include "game/dressing/screen_reducers.h"
#include "game/dressing/utility_scripts.h"
#include "platform/physics/mesh_collider.h"

namespace dressing_testing {
namespace {

using namespace game;

// Runs the prop and utility scripts in a world built by code and compares them with values worked
// out by hand. Time-driven scripts are stepped with fixed frame lengths, so the expected angle or
// colour follows from rate times time. Others are judged by what they leave behind: a collider, a
// lamp's state, a screen size, a spawned copy or a log line. A script's starting work happens in
// frames, so each test runs at least one before looking.
struct Props : DressingWorld {};

TEST_F(Props, TurbineTurnsAtItsRateAboutItsZLyingAt90AboutX) {
    auto& rotor = add<Windturbine>("Rotor");
    // One second is 50 frames of 0.02 s, and the default rate of 80 degrees a second gives 80.
    run(1);
    EXPECT_NEAR(rotor.angle, 80, 0.01f);
    const Quat expected = quatFromEulerDegrees({90, 0, 80});
    EXPECT_NEAR(std::abs(glm::dot(rotor.object().localRotation(), expected)), 1, 1e-5f);
    // Five seconds in total make 400. The angle is not wrapped to 40, although both describe the
    // same rotation.
    run(4);
    EXPECT_NEAR(rotor.angle, 400, 0.05f) << "the angle itself keeps growing";
}

TEST_F(Props, AutoRotateTurnsItsFirstFramesShareEveryPhysicsStep) {
    auto& prop = add<ThinMobsterAutoRotate>("Sign");
    // The script overwrites its own rate with the first frame's share: 90 * 0.02 = 1.8 degrees.
    // Repeated over 50 steps that is 90 degrees, which turns forward from +z to +x.
    prop.rotation = {0, 90, 0};
    run(1); // 50 steps of 0.02 s after a first frame of 0.02 s
    EXPECT_NEAR(prop.rotation.y, 1.8f, 1e-5f);
    EXPECT_NEAR(glm::dot(prop.object().forward(), Vec3(1, 0, 0)), 1, 1e-3f) << "a quarter turn a second";
}

TEST_F(Props, ColourPulsesBetweenItsTwoColoursOnItsOwnMaterial) {
    auto shared = std::make_shared<Material>("Neon sign");
    auto& r = add<MeshRenderer>("Sign");
    r.sharedMaterials = {shared};
    auto& pulse = r.object().addComponent<colorChange>();
    pulse.color01 = Color::red();
    pulse.color02 = Color::green();
    // The colour takes one second to reach the second colour and one to return, so 0.5 s is an
    // even mix and 2 s is the first colour again.
    const std::pair<double, Color> at[] = {{0.5, {0.5f, 0.5f, 0, 1}}, {1.0, Color::green()}, {2.0, Color::red()}};
    double t = 0;
    for (auto [when, colour] : at) {
        // The clock carries over between rows, so the loop adds 4, 4 and 8 frames. Steps of 0.125
        // s are exact in binary and do not drift.
        for (; t < when - 1e-9; t += 0.125) world.frame(0.125);
        SCOPED_TRACE(when);
        const Material& own = *r.material();
        EXPECT_NEAR(own.color.r, colour.r, 1e-4f);
        EXPECT_NEAR(own.color.g, colour.g, 1e-4f);
        EXPECT_EQ(own.getColor("_EmissionColor"), own.color);
    }
    EXPECT_EQ(shared->color, Color::white()) << "the shared material keeps its colour";
}

struct BakedCollider : DressingWorld {
    // Members are initialised in this order, so the model exists before the bone is parented to it
    // and the skin is added.
    SceneObject& model = world.createObject("Flag");
    SceneObject& bone = world.createObject("Bone", &model);
    SkinnedMeshRenderer& skin = model.addComponent<SkinnedMeshRenderer>();
    BakedCollider() {
        auto mesh = std::make_shared<Mesh>("flag");
        mesh->positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
        mesh->indices = {0, 1, 2};
        skin.sharedMesh = mesh;
        skin.bones = {&bone};
        // An index of -1 ties the first vertex to no bone, so it stays put when the bone moves.
        skin.vertexBones = {-1, 0, 0}; // the top two ride on the bone
        bone.setLocalPosition({0, 2, 0}); // the animation has lifted it
    }
};

TEST_F(BakedCollider, TakesTheCurrentPoseAndHidesTheAnimatedMesh) {
    auto& baker = model.addComponent<skinnedCollider>();
    world.frame(0.02);
    ASSERT_TRUE(baker.bakedMesh);
    // The bone's lift of 2 is added to the y of the last two vertices: 0 becomes 2 and 1 becomes
    // 3.
    EXPECT_EQ(baker.bakedMesh->positions, (std::vector<Vec3>{{0, 0, 0}, {1, 2, 0}, {0, 3, 0}}));
    auto* collider = model.getComponent<MeshCollider>();
    ASSERT_NE(collider, nullptr);
    EXPECT_EQ(collider->sharedMesh, baker.bakedMesh);
    EXPECT_EQ(model.getComponent<SkinnedMeshRenderer>(), nullptr) << "invisible: the renderer is gone";
}

TEST_F(BakedCollider, KeepsTheMeshWhenVisible) {
    // The flag has to be set before the creation hooks run, since by default the renderer is
    // removed.
    build([&] { model.addComponent<skinnedCollider>().invisibleCollider = false; });
    world.frame(0.02);
    EXPECT_NE(model.getComponent<SkinnedMeshRenderer>(), nullptr);
    EXPECT_NE(model.getComponent<MeshCollider>(), nullptr);
}

TEST_F(Props, LampGoesOutWhileABodyIsInItsVolume) {
    installPhysics(world);
    auto& lamp = add<Light>("Lamp");
    SceneObject& volume = world.createObject("Tunnel");
    volume.addComponent<BoxCollider>().size = {4, 2, 4};
    // As a trigger the volume reports the car without stopping it, so the car can drive through.
    volume.getComponent<BoxCollider>()->isTrigger = true;
    auto& shade = volume.addComponent<Fakeshadowing>();
    shade.lightObj = &lamp;
    SceneObject& car = world.createObject("Car");
    car.setPosition({0, 0, -6});
    car.addComponent<BoxCollider>();
    auto& body = car.addComponent<Rigidbody>();
    body.useGravity = false;
    // Starting at z = -6 with 6 units a second, the car is at 0 after one second, in the middle of
    // the volume. After 2.2 s it is at 7.2, well past the far edge at 2.
    body.setVelocity({0, 0, 6});
    run(1);
    EXPECT_FALSE(lamp.enabled()) << "inside";
    run(1.2);
    EXPECT_TRUE(lamp.enabled()) << "through and out";
}

TEST_F(Props, ScreenReducersDivideInWholePixelsFirst) {
    struct Case {
        const char* script;
        int width, height;
    };
    // 675 by 1200 is five eighths of the starting size and 864 by 1536 is four fifths, so the
    // proportions stay the same.
    for (const Case& c : {Case{"androidoptimizationn", 675, 1200}, Case{"tavikreis", 675, 1200}, Case{"iosoptimizationn", 864, 1536}}) {
        SCOPED_TRACE(c.script);
        Services& screen = world.services();
        // The previous round has changed the screen, so size and mode are put back before each
        // script runs.
        screen.screenWidth = 1080;
        screen.screenHeight = 1920;
        screen.fullScreen = false;
        SceneObject& o = world.createObject(c.script);
        Component& reducer = o.addComponent(*world.registry().find(c.script));
        world.frame(0.02);
        EXPECT_EQ(screen.screenWidth, c.width);
        EXPECT_EQ(screen.screenHeight, c.height);
        EXPECT_TRUE(screen.fullScreen);
        // The scripts are different types reached by name, so their fields are read through the
        // type registry. They hold the size from before the reduction.
        EXPECT_EQ(reducer.type().field("screengenislik")->read(reducer).data, 1080);
        EXPECT_EQ(reducer.type().field("screemyukseklik")->read(reducer).data, 1920);
        world.destroy(o);
    }
}

TEST_F(Props, AnimationSwitchesOnForTheLocalPlayersObjectOnly) {
    auto& animator = add<Animator>("Flag");
    animator.setEnabled(false);
    animator.object().addComponent<hareket>();
    NetworkSeam& seam = world.service<NetworkSeam>();
    seam.isMine = [](const SceneObject&) { return false; };
    world.frame(0.02);
    EXPECT_FALSE(animator.enabled()) << "another player's copy";
    // The script asks again on a later frame, so an object that was refused at first can still be
    // switched on.
    seam.isMine = nullptr; // offline: every object is the player's
    world.frame(0.02);
    EXPECT_TRUE(animator.enabled());
}

TEST_F(Props, TestSpawnerCreatesTheChosenNetworkedCarAtTheOrigin) {
    // The number stored here becomes the end of the template name, so it must be set before the
    // spawner's first frame.
    world.prefs().setInt("CurrentCar", 3);
    SceneObject* copy = nullptr;
    templates->makers["Netlyn Vehicles/Car3"] = [&](SceneObject& o) { copy = &o; };
    std::string asked;
    add<TryDeneme>("Spawner");
    world.frame(0.02);
    ASSERT_NE(copy, nullptr) << "offline: a local copy";
    EXPECT_EQ(copy->position(), Vec3(0));

    // Once this hook is set, creation goes through it instead of the local templates. Returning
    // null stands for a copy that is not available here.
    world.service<NetworkSeam>().instantiate = [&](const std::string& name, const Vec3& p, const Quat& q) -> SceneObject* {
        asked = name;
        EXPECT_EQ(p, Vec3(0));
        EXPECT_EQ(q, Quat(1, 0, 0, 0));
        return nullptr;
    };
    add<TryDeneme>("Spawner online");
    world.frame(0.02);
    EXPECT_EQ(asked, "Netlyn Vehicles/Car3");
}

TEST_F(Props, DiagnosticLinesComeTwentySecondsApart) {
    add<SilCodeTavik>("Stopwatch");
    world.frame(0.5);
    EXPECT_TRUE(world.log().contains("SilCodeTavik start"));
    EXPECT_FALSE(world.log().contains("SilCodeTavik finish"));
    // 80 frames of 0.25 s cover the wait. The text is matched up to the decimal point, so the
    // exact fraction does not matter.
    run(20, 0.25);
    EXPECT_TRUE(world.log().contains("SilCodeTavik finish 20."));
}

TEST_F(Props, ButtonGathererSeesTheActiveButtonsBelowIt) {
    auto& gatherer = add<TavikTesterReisUsahumm>("Panel");
    auto& shown = add<Button>("Shown", &gatherer.object());
    // The button is switched off before the first frame, so the gatherer finds it inactive when it
    // collects.
    add<Button>("Hidden", &gatherer.object()).object().setActive(false);
    add<Button>("Elsewhere");
    world.frame(0.02);
    ASSERT_EQ(gatherer.TestEtlan.size(), 1u);
    EXPECT_EQ(gatherer.TestEtlan[0].get(), &shown);
}

} // namespace
} // namespace dressing_testing
