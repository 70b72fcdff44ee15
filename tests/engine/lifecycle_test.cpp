// Hook order, start before the first frame, removal at the end of the frame, deferred calls,
// routines, lookups and scene replacement: the engine semantics every script relies on.
#include "platform/engine/engine.h"
#include "platform/engine/reflect.h"

#include <gtest/gtest.h>

using namespace engine;

namespace {

std::vector<std::string>* g_trace = nullptr; // per-test trace, reset in the fixture

// Writes each hook call into the trace with its label in front, so one list shows the order across
// several objects.
struct Probe : Component {
    std::string label = "p";
    int calls = 0;
    // The fixture clears the pointer in TearDown, before its world is destroyed, so a hook that
    // runs during destruction is ignored.
    void note(const std::string& what) { if (g_trace) g_trace->push_back(label + ":" + what); }
    void onCreate() override { note("create"); }
    void onEnable() override { note("enable"); }
    void onStart() override { note("start"); }
    void onFixedStep() override { note("fixed"); }
    void onUpdate() override { note("update"); }
    void onLateUpdate() override { note("late"); }
    void onDisable() override { note("disable"); }
    void onDestroy() override { note("destroy"); }
    void Ping() { ++calls; note("Ping"); }
    void Add(int n) { calls += n; }
    // Runs in three parts separated by one-second waits, so r0, r1 and r2 show how far it has got.
    Routine Countdown() {
        note("r0");
        co_await seconds(1.0);
        note("r1");
        co_await seconds(1.0);
        note("r2");
    }
    // Deferred calls and the registry look methods up by these names; a method left out here
    // cannot be invoked by name.
    static void bind(TypeBuilder<Probe>& t) {
        t.field("label", &Probe::label).field("calls", &Probe::calls)
         .method("Ping", &Probe::Ping).method("Add", &Probe::Add).method("Countdown", &Probe::Countdown);
    }
};

void registerProbe(TypeRegistry& r) { registerType<Probe>(r, "Probe"); }

struct EngineTest : ::testing::Test {
    std::vector<std::string> trace;
    // Declared after trace, so it is destroyed first.
    World world{[] { WorldConfig c; c.modules = {registerProbe}; return c; }()};
    void SetUp() override { g_trace = &trace; }
    void TearDown() override { g_trace = nullptr; }
    // The label is set only after addComponent returns, so a hook that runs inside that call notes
    // the default "p". Tests that need the label in the first hooks use a batch or an inactive
    // object.
    Probe& probe(const std::string& name, const std::string& label) {
        auto& p = world.createObject(name).addComponent<Probe>();
        p.label = label;
        return p;
    }
    // A step of 0.02 s gives one fixed step per frame, which the expected traces count on.
    void frame() { world.frame(0.02); }
};

TEST_F(EngineTest, HooksRunInEngineOrderAndStartPrecedesFirstFrame) {
    // A batch holds back create and enable until endBatch, which leaves time to set the label.
    world.beginBatch();
    probe("A", "a");
    world.endBatch();
    EXPECT_EQ(trace, (std::vector<std::string>{"a:create", "a:enable"})) << "fields are set before the batch ends";
    trace.clear();
    frame();
    EXPECT_EQ(trace, (std::vector<std::string>{"a:start", "a:fixed", "a:update", "a:late"}));
}

TEST_F(EngineTest, RemovalHappensAtTheEndOfTheFrameAndRefsGoNull) {
    auto& p = probe("A", "a");
    // The reference follows the object's life: it turns false once the object is removed, so it
    // can be tested where a plain pointer would dangle.
    Ref<SceneObject> ref(&p.object());
    frame();
    trace.clear();
    world.destroy(p.object());
    EXPECT_TRUE(ref) << "still there until the frame ends";
    EXPECT_EQ(world.find("A"), &p.object());
    frame();
    EXPECT_FALSE(ref);
    EXPECT_EQ(world.find("A"), nullptr);
    EXPECT_EQ(trace, (std::vector<std::string>{"a:fixed", "a:update", "a:late", "a:disable", "a:destroy"}))
        << "it lives out the frame in which it was removed";
}

TEST_F(EngineTest, DelayedRemoval) {
    auto& p = probe("A", "a");
    Ref<SceneObject> ref(&p.object());
    // 20 frames reach 0.4 s, short of the delay; six more reach 0.52 s, just past it.
    world.destroy(p.object(), 0.5);
    world.frames(20, 0.02);
    EXPECT_TRUE(ref);
    world.frames(6, 0.02);
    EXPECT_FALSE(ref);
}

TEST_F(EngineTest, DeferredCallsRunLaterRepeatAndAreDroppedWithTheirObject) {
    auto& once = probe("A", "a");
    auto& rep = probe("B", "b");
    // A delay of zero still means the next frame, not now.
    once.invoke("Ping", 0);
    rep.invokeRepeating("Ping", 0.1, 0.1);
    EXPECT_EQ(once.calls, 0) << "never in the calling frame";
    frame();
    EXPECT_EQ(once.calls, 1);
    world.frames(50, 0.02); // one second
    EXPECT_EQ(once.calls, 1);
    // A call every 0.1 s for about one second makes ten; the margin allows for one falling just on
    // either side of a frame.
    EXPECT_NEAR(rep.calls, 10, 1);
    world.destroy(rep.object());
    frame();
    world.frames(50, 0.02);
    // The pending repeat goes away with its object, without leaving a complaint in the log.
    EXPECT_TRUE(world.log().lines().empty());
}

TEST_F(EngineTest, CancelInvokeStopsPendingCallsAndUnknownMethodsAreLogged) {
    auto& p = probe("A", "a");
    p.invokeRepeating("Ping", 0, 0.02);
    // A second pending call of the same method, due at 0.5 s. Cancelling without a name must drop
    // this one along with the repeat.
    p.invoke("Ping", 0.5);
    EXPECT_TRUE(p.isInvoking("Ping"));
    world.frames(3, 0.02);
    const int before = p.calls;
    p.cancelInvoke();
    EXPECT_FALSE(p.isInvoking("Ping"));
    // One second takes the clock past 0.5 s, when the single call would have run.
    world.frames(50, 0.02);
    EXPECT_EQ(p.calls, before);

    // An unknown name is reported at once, without a frame having to pass.
    p.invoke("NoSuchMethod", 0);
    EXPECT_TRUE(world.log().contains("NoSuchMethod"));
}

TEST_F(EngineTest, RoutinesWaitGameSecondsAndDieWithTheirOwner) {
    auto& p = probe("A", "a");
    p.startRoutine(p.Countdown());
    EXPECT_EQ(trace.back(), "a:r0") << "runs at once until the first wait";
    trace.clear();
    // 49 frames make 0.98 s, just before the first wait ends; two more make 1.02 s.
    world.frames(49, 0.02);
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "a:r1"), 0);
    world.frames(2, 0.02);
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "a:r1"), 1);

    auto& q = probe("B", "b");
    q.startRoutine(q.Countdown());
    // The routine has already started and is in its first wait when its owner is destroyed.
    world.destroy(q.object());
    // Three more seconds would be enough for b:r1 and b:r2, so their absence shows that the
    // routine ended; a:r2 shows that the other one went on.
    world.frames(150, 0.02);
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "b:r1"), 0);
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "a:r2"), 1);
}

TEST_F(EngineTest, TimeScaleSlowsGameTimeButNotRealtime) {
    world.setTimeScale(0.5);
    // Ten frames of 0.1 s are one real second, and half of that in game time.
    world.frames(10, 0.1);
    EXPECT_NEAR(world.time().time(), 0.5, 1e-9);
    EXPECT_NEAR(world.time().unscaledTime(), 1.0, 1e-9);
    // Fixed time moves in whole steps, so it may trail game time; the tolerance is a little over
    // one step of 0.02 s.
    EXPECT_NEAR(world.time().fixedTime(), 0.5, 0.021);
}

TEST_F(EngineTest, LookupsSeeActiveObjectsOnly) {
    auto& a = world.createObject("Car3");
    a.setTag("Player");
    auto& child = world.createObject("Wheel", &a);
    EXPECT_EQ(world.find("Car3"), &a);
    // A slash walks from parent to child.
    EXPECT_EQ(world.find("Car3/Wheel"), &child);
    EXPECT_EQ(world.findWithTag("Player"), &a);
    a.setActive(false);
    EXPECT_EQ(world.find("Car3"), nullptr);
    EXPECT_EQ(world.find("Wheel"), nullptr) << "inactive through its parent";
    EXPECT_EQ(world.findWithTag("Player"), nullptr);
    EXPECT_TRUE(world.findAllWithTag("Player").empty());
    a.setActive(true);
    // Lookup must follow a rename: the old name stops matching and the new one works.
    a.setName("Car4");
    EXPECT_EQ(world.find("Car3"), nullptr);
    EXPECT_EQ(world.find("Car4"), &a);
}

TEST_F(EngineTest, DeactivationDisablesAndReactivationDoesNotRestart) {
    auto& p = probe("A", "a");
    frame();
    trace.clear();
    p.object().setActive(false);
    frame();
    p.object().setActive(true);
    frame();
    // Nothing is noted for the frame spent inactive, and neither create nor start comes a second
    // time.
    EXPECT_EQ(trace, (std::vector<std::string>{"a:disable", "a:enable", "a:fixed", "a:update", "a:late"}));
}

TEST_F(EngineTest, ObjectCreatedInactiveWakesWhenActivated) {
    auto& o = world.createObject("A");
    // Switched off before the component is added, so create waits for activation and already sees
    // the label "x".
    o.setActive(false);
    o.addComponent<Probe>().label = "x";
    EXPECT_TRUE(trace.empty());
    o.setActive(true);
    EXPECT_EQ(trace, (std::vector<std::string>{"x:create", "x:enable"}));
}

TEST_F(EngineTest, SceneLoadReplacesAtEndOfFrameAndKeptObjectsSurvive) {
    world.addSceneBuilder("One", [](World& w) { w.createObject("OnlyInOne"); });
    world.addSceneBuilder("Two", [](World& w) { w.createObject("OnlyInTwo"); });
    world.loadSceneNow("One");
    auto& music = world.createObject("Music");
    // Without this, Music would go away together with the objects of scene One.
    world.keepAcrossLoads(music);
    world.loadScene("Two");
    // loadScene only makes a request: the old scene and its objects stay until the frame ends.
    EXPECT_EQ(world.sceneName(), "One");
    EXPECT_NE(world.find("OnlyInOne"), nullptr);
    frame();
    EXPECT_EQ(world.sceneName(), "Two");
    EXPECT_EQ(world.find("OnlyInOne"), nullptr);
    EXPECT_NE(world.find("OnlyInTwo"), nullptr);
    EXPECT_NE(world.find("Music"), nullptr);

    world.loadScene("Nowhere");
    frame();
    EXPECT_EQ(world.sceneName(), "Two") << "a scene that cannot load leaves the current one running";
    EXPECT_NE(world.lastSceneError().find("Nowhere"), std::string::npos);
}

TEST_F(EngineTest, RegistryCallsMethodsWithArgumentsAndStartsRoutineMethods) {
    auto& p = probe("A", "a");
    const TypeInfo* t = world.registry().find("Probe");
    ASSERT_NE(t, nullptr);
    // The arguments used here are numbers and strings, so a resolver that finds no object or asset
    // is enough.
    struct NoRefs : RefResolver {
        std::shared_ptr<SceneObject> object(const Json&) const override { return nullptr; }
        std::shared_ptr<Asset> asset(std::type_index, const Json&) const override { return nullptr; }
    } none;
    t->method("Add")->invoke(p, {Json(5)}, none);
    EXPECT_EQ(p.calls, 5);
    // Arguments are checked before the call: neither a wrong type nor a missing argument is
    // converted or filled in.
    EXPECT_THROW(t->method("Add")->invoke(p, {Json("five")}, none), DataError);
    EXPECT_THROW(t->method("Add")->invoke(p, {}, none), DataError);
    // Invoking a method that returns a routine also starts it, which the r0 note proves.
    t->method("Countdown")->invoke(p, {}, none);
    EXPECT_EQ(trace.back(), "a:r0");
    t->field("label")->write(p, Json("renamed"), none);
    EXPECT_EQ(p.label, "renamed");
    EXPECT_THROW(t->field("calls")->write(p, Json("x"), none), DataError);
}

TEST_F(EngineTest, ExceptionsInHooksAreLoggedNotFatal) {
    // The reference is never set, so using it throws on each update.
    struct Broken : Component {
        Ref<SceneObject> missing;
        void onUpdate() override { missing->setActive(true); }
    };
    registerType<Broken>(world.registry(), "Broken");
    // Both broken components are created before the working probe, so the update walk must get
    // past two failures to reach it.
    world.createObject("B").addComponent<Broken>();
    world.createObject("B2").addComponent<Broken>();
    probe("A", "a");
    frame();
    EXPECT_TRUE(world.log().contains("Broken.onUpdate"));
    EXPECT_NE(std::find(trace.begin(), trace.end(), "a:update"), trace.end()) << "the walk goes on after two throws in a row";
    trace.clear();
    frame();
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "a:update"), 1);
    const auto& lines = world.log().lines();
    // Two frames have run, so B2 must be named twice: a repeated failure is not reported just
    // once.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.find("Broken.onUpdate on \"B2\"") != std::string::npos; }), 2)
        << "each frame, each broken script is named";
}

TEST_F(EngineTest, TransformHierarchyAndEulerDegrees) {
    auto& parent = world.createObject("P");
    parent.setPosition({10, 0, 0});
    parent.setEulerAngles({0, 90, 0});
    auto& child = world.createObject("C", &parent);
    // A 90 degree turn about Y carries the parent's forward axis, +Z, onto +X, so one unit ahead
    // of (10, 0, 0) is (11, 0, 0).
    child.setLocalPosition({0, 0, 1});
    EXPECT_NEAR(child.position().x, 11, 1e-4);
    EXPECT_NEAR(child.position().z, 0, 1e-4);
    child.setParent(nullptr);
    EXPECT_NEAR(child.position().x, 11, 1e-4) << "keeps its world pose when unparented";
    // Different angles can describe the same rotation, so the rotations are compared, not the
    // numbers.
    for (Vec3 e : {Vec3(0, 0, 0), Vec3(30, 45, 10), Vec3(0, 270, 0), Vec3(350, 10, 0)}) {
        Vec3 back = eulerDegreesFromQuat(quatFromEulerDegrees(e));
        Quat a = quatFromEulerDegrees(e), b = quatFromEulerDegrees(back);
        // A quaternion and its negative are the same rotation, hence the absolute value; 1 means
        // they are equal.
        EXPECT_NEAR(std::abs(glm::dot(a, b)), 1.0f, 1e-4f);
    }
    auto& looker = world.createObject("L");
    looker.lookAt({0, 0, -5});
    EXPECT_NEAR(looker.forward().z, -1, 1e-4);
}

TEST_F(EngineTest, TwoWorldsAreIndependent) {
    WorldConfig c;
    c.modules = {registerProbe};
    World other(std::move(c));
    // Preferences belong to one world: the other still reads the default of 0.
    world.prefs().setInt("MoneyDolar", 5);
    EXPECT_EQ(other.prefs().getInt("MoneyDolar"), 0);
    other.createObject("OnlyThere");
    EXPECT_EQ(world.find("OnlyThere"), nullptr);
}

} // namespace

namespace {

// Cancels its own repeat from inside the call, while the engine is still running that entry.
struct SelfStopper : Component {
    int calls = 0;
    int stopAfter = 3;
    void Tick() {
        if (++calls == stopAfter) cancelInvoke("Tick");
    }
    static void bind(TypeBuilder<SelfStopper>& t) { t.method("Tick", &SelfStopper::Tick); }
};

TEST(DeferredCalls, ARepeatingCallThatCancelsItselfByNameStops) {
    World world;
    registerType<SelfStopper>(world.registry(), "SelfStopper");
    auto& plain = world.createObject("A").addComponent<SelfStopper>();
    auto& stacked = world.createObject("B").addComponent<SelfStopper>();
    plain.invokeRepeating("Tick", 0, 0.1);
    stacked.invokeRepeatingStacked("Tick", 0, 0.1);
    // Two seconds leave room for about 20 calls, so a count of 3 shows that the repeat really
    // stopped.
    world.frames(100, 0.02);
    EXPECT_EQ(plain.calls, 3);
    // Cancelling by name has to reach calls queued through the stacked variant too.
    EXPECT_EQ(stacked.calls, 3);
    EXPECT_FALSE(plain.isInvoking("Tick"));
}

} // namespace
