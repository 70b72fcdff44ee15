// What acting commands do to the game: set, call, time, scenes and input.
#include "tests/driver/driver_fixture.h"

namespace driver::testing {
namespace {

using engine::Json;

// Sends command scripts to a test world and checks what they change, either through later query
// commands or directly on the objects. Acting commands are silent on success, so the collected
// answers belong to the queries in script order. Most tests act on the Probe component, which
// records its calls and input. Commands act at once, except where a test shows that a frame has to
// pass first.
struct SetCase {
    const char* line;
    const char* address; // read back with get
    // Holds JSON text that is parsed before comparing, so a string needs its own quotes inside.
    const char* expected;
};

class Sets : public DriverTest, public ::testing::WithParamInterface<SetCase> {};

TEST_P(Sets, WriteWhatGetReadsBack) {
    const ScriptRun r = run(std::string(GetParam().line) + "\nget " + GetParam().address);
    ASSERT_EQ(r.status, 0) << r.text;
    // Only the get answers, so a second answer would mean the set had printed something.
    ASSERT_EQ(r.answers.size(), 1u);
    EXPECT_EQ(r.answers[0]["value"], Json::parse(GetParam().expected));
}

// Colours are hex with alpha last: 80 is 128 of 255, or 0.5019608. Setting one list element leaves
// its neighbours, so 10, 20, 30 style lists are read back whole to show it. After a rename, the
// object is found under its new name, and an address containing a space is quoted as a whole.
INSTANTIATE_TEST_SUITE_P(
    Driver, Sets,
    ::testing::Values(
        SetCase{"set Probe.count 5", "Probe.count", "5"},
        SetCase{"set Probe.speed 2.25", "Probe.speed", "2.25"},
        SetCase{"set Probe.label \"two words\"", "Probe.label", R"j("two words")j"},
        // A string field takes its word as written, even one that looks like a number.
        SetCase{"set Probe.label 42", "Probe.label", R"j("42")j"},
        SetCase{"set Probe.flag true", "Probe.flag", "true"},
        SetCase{"set Probe.offset [4,5,6]", "Probe.offset", "[4.0, 5.0, 6.0]"},
        SetCase{"set Probe.tint #ff000080", "Probe.tint", "[1.0, 0.0, 0.0, 0.5019608]"},
        SetCase{"set Probe.numbers[1] 7", "Probe.numbers", "[10, 7, 30]"},
        SetCase{"set Probe.items[0] Car3(Clone)", "Probe.items[0].name", R"j("Car3(Clone)")j"},
        SetCase{"set Probe.panel Helper", "Probe.panel.name", R"j("Helper")j"},
        SetCase{"set Probe.panel null", "Probe.panel", "null"},
        SetCase{"set Probe.paint \"Blue Paint\"", "Probe.paint.name", R"j("Blue Paint")j"},
        SetCase{"set #Panel.active true", "#Panel.active", "true"},
        SetCase{"set #Helper.position [1,2,3]", "#Helper.position", "[1.0, 2.0, 3.0]"},
        SetCase{"set #Helper.name \"Old Helper\"", "\"#Old Helper.name\"", R"j("Old Helper")j"},
        SetCase{"set #Helper:Probe.enabled false", "#Helper:Probe.enabled", "false"}));

TEST_F(DriverTest, CallParsesArgumentsByParameterType) {
    // The same kind of word is read differently by each method: as a number, text, switch, object,
    // material or vector. Quotes keep a name with a space together as one argument.
    const ScriptRun r = run("call Probe Add 3\ncall Probe Rename \"Ali Veli\"\ncall Probe SetSpeed 0.5\ncall Probe SetFlag true\n"
                            "call Probe Show Panel\ncall Probe Paint \"Blue Paint\"\ncall Probe Move [0,1,2]");
    ASSERT_EQ(r.status, 0) << r.text;
    Probe& p = controller();
    EXPECT_EQ(p.count, 3);
    EXPECT_EQ(p.label, "Ali Veli");
    EXPECT_EQ(p.speed, 0.5f);
    EXPECT_TRUE(p.flag);
    EXPECT_TRUE(world->find("Panel"));
    // The material reference is dereferenced next, so an empty one must end the test here.
    ASSERT_TRUE(p.paint);
    EXPECT_EQ(p.paint->name(), "Blue Paint");
    EXPECT_EQ(p.offset, engine::Vec3(0, 1, 2));
}

TEST_F(DriverTest, CallOnANamedObjectReachesItsComponentNotTheFirstOfTheType) {
    ASSERT_EQ(run("call #Helper:Probe Add 3").status, 0);
    EXPECT_EQ(world->find("Helper")->getComponent<Probe>()->count, 3);
    // The controller's own Probe is the one a bare type name reaches, so its zero shows the call
    // went to the helper alone.
    EXPECT_EQ(controller().count, 0);
}

TEST_F(DriverTest, CallPassesNullForNoneButAQuotedNullIsAName) {
    ASSERT_EQ(run("call Probe Show null").status, 0);
    EXPECT_EQ(controller().label, "none");
    // Quotes turn the word into a name to look up, and no object has it. The answer is JSON, so
    // the quotes inside the message appear escaped.
    const ScriptRun quoted = run("call Probe Show \"null\"");
    EXPECT_EQ(quoted.status, kScriptFailed);
    EXPECT_NE(quoted.text.find("no object \\\"null\\\""), std::string::npos) << quoted.text;
}

TEST_F(DriverTest, FramesAndWaitAdvanceGameTimeAtTheFrameRate) {
    // At 20 frames a second, 10 frames take 0.5 s and the wait of 0.5 s adds 10 more, giving 20
    // frames and 1 s.
    ASSERT_EQ(run("frames 10\nwait 0.5", 20).status, 0);
    EXPECT_EQ(world->time().frameCount(), 20u);
    EXPECT_NEAR(world->time().time(), 1.0, 1e-9);
}

TEST_F(DriverTest, AwaitSceneRunsFramesUntilTheSceneIsActive) {
    const ScriptRun r = run("call Probe GoTo Garage\nscene\nawait scene Garage\nscene\nget Probe.label");
    ASSERT_EQ(r.status, 0) << r.text;
    EXPECT_EQ(r.answers[0], Json::parse(R"j({"scene": "Menu"})j")); // the load lands at the end of a frame
    EXPECT_EQ(r.answers[1], Json::parse(R"j({"scene": "Garage"})j"));
    EXPECT_EQ(r.answers[2]["value"], "garage");
    // One frame was enough, so the wait ended as soon as the scene became active.
    EXPECT_EQ(world->time().frameCount(), 1u);
}

TEST_F(DriverTest, LoadReplacesTheSceneAtOnce) {
    // No frame is run, yet the old scene's tagged object is already gone.
    const ScriptRun r = run("load Garage\nscene\ntagged Player");
    ASSERT_EQ(r.status, 0) << r.text;
    EXPECT_EQ(r.answers[0], Json::parse(R"j({"scene": "Garage"})j"));
    EXPECT_EQ(r.answers[1]["names"], Json::array());
}

TEST_F(DriverTest, InjectedInputReachesScriptsOnTheNextFrame) {
    // Input is queued until a frame runs, so the first touch count is 0. The key then counts one
    // press and still one while held; after a release and a new press it counts two, and the
    // lifted touch brings the count back to 0.
    const ScriptRun r = run(
        "key space down\naxis Horizontal -0.25\ntouch down 3 100 200\nget Probe.touchCount\nframes 1\n"
        "get Probe.keyDowns\nget Probe.lastAxis\nget Probe.touchCount\nget Probe.firstTouch\n"
        // A held key presses once; a moved touch moves; a lifted one ends.
        "frames 1\ntouch move 3 110 190\nframes 1\nget Probe.keyDowns\nget Probe.firstTouch\n"
        "key space up\ntouch up 3\nframes 2\nkey space down\nframes 1\nget Probe.keyDowns\nget Probe.touchCount");
    ASSERT_EQ(r.status, 0) << r.text;
    std::vector<Json> values;
    for (const Json& a : r.answers) values.push_back(a["value"]);
    EXPECT_EQ(values, (std::vector<Json>{0, 1, -0.25, 1, Json::array({100.0, 200.0}), 1, Json::array({110.0, 190.0}), 2, 0}));
}

TEST_F(DriverTest, InternetSwitchesReachability) {
    // The switch changes the service directly, so its effect is visible without running a frame.
    ASSERT_EQ(run("internet off").status, 0);
    EXPECT_FALSE(world->services().internetReachable);
    ASSERT_EQ(run("internet on").status, 0);
    EXPECT_TRUE(world->services().internetReachable);
}

} // namespace
} // namespace driver::testing
