// A script error prints {"error", "line"} naming what is wrong, stops the run and exits 2.
#include "tests/driver/driver_fixture.h"

namespace driver::testing {
namespace {

// One failing script, with the line and the wording its error must report.
struct ErrorCase {
    const char* script;
    int line;
    const char* message; // part of the error text
};

class Errors : public DriverTest, public ::testing::WithParamInterface<ErrorCase> {};

// If the run went on after the error, the added "scene" would print its own answer last, and the
// check for an "error" key would fail.
TEST_P(Errors, StopTheRunWithTheLineAndTheCause) {
    // The trailing `scene` must never run.
    const ScriptRun r = run(std::string(GetParam().script) + "\nscene");
    EXPECT_EQ(r.status, kScriptFailed);
    ASSERT_FALSE(r.answers.empty()) << r.text;
    const engine::Json& last = r.answers.back();
    ASSERT_TRUE(last.contains("error")) << r.text;
    // Exactly "error" and "line", nothing else.
    EXPECT_EQ(last.size(), 2u);
    EXPECT_EQ(last["line"], GetParam().line);
    // A substring match lets a row give only the telling part of a message, such as a field list
    // cut off after its first two names.
    EXPECT_NE(last["error"].get<std::string>().find(GetParam().message), std::string::npos) << last["error"];
}

INSTANTIATE_TEST_SUITE_P(
    Driver, Errors,
    ::testing::Values(
        ErrorCase{"scene\n# fine so far\njump 3", 3, "unknown command \"jump\""},
        ErrorCase{"frames", 1, "frames takes 1 argument(s), got 0; usage: frames N"},
        ErrorCase{"frames ten", 1, "the frame count must be an integer, got ten"},
        ErrorCase{"frames -1", 1, "must not be negative"},
        ErrorCase{"wait soon", 1, "must be a number"},
        ErrorCase{"get Probe.label \"oops", 1, "unterminated string"},
        ErrorCase{"get Robot.count", 1, "no component type named \"Robot\""},
        ErrorCase{"get Probe.colour", 1, "Probe has no field \"colour\" (fields: count, speed"},
        ErrorCase{"get Probe", 1, "expected Probe.field"},
        ErrorCase{"get Probe.numbers[3]", 1, "Probe.numbers[3] is out of range (3 items)"},
        ErrorCase{"get Probe.numbers[x]", 1, "index \"x\" is not a whole number"},
        ErrorCase{"get Probe.count.more", 1, "Probe.count has no key \"more\""},
        ErrorCase{"get #Nobody", 1, "no object named \"Nobody\""},
        ErrorCase{"get #Panel:Probe.count", 1, "object \"Panel\" has no Probe component"},
        ErrorCase{"set Probe.panel null\nget Probe.panel.name", 2, "Probe.panel is null"},
        ErrorCase{"set Probe.count lots", 1, "the value of Probe.count must be an integer, got lots"},
        ErrorCase{"set Probe.panel Nobody", 1, "cannot set Probe.panel: no object \"Nobody\""},
        ErrorCase{"set Probe.offset [1,2]", 1, "cannot set Probe.offset: expected [x, y, z]"},
        ErrorCase{"set Probe.paint.name Other", 1, "cannot be set"},
        ErrorCase{"call Probe Jump", 1, "Probe has no method \"Jump\" (methods: Add"},
        ErrorCase{"call Probe Add", 1, "Probe.Add takes 1 argument(s) (int), got 0"},
        ErrorCase{"call Probe Add 1.5", 1, "argument 1 of Probe.Add must be an integer, got 1.5"},
        ErrorCase{"call Probe Show Nobody", 1, "Probe.Show: argument 1: no object \"Nobody\""},
        ErrorCase{"call Probe Fail", 1, "Probe.Fail failed: the engine stalled"},
        ErrorCase{"call #Nobody:Probe Add 1", 1, "no active object \"Nobody\" in the scene"},
        ErrorCase{"call #Region:Probe Add 1", 1, "\"Region\" has no Probe"},
        ErrorCase{"load Nowhere", 1, "no scene named \"Nowhere\""},
        ErrorCase{"await scene Garage 0.5", 1, "scene \"Garage\" not active after 0.5 s (active: \"Menu\")"},
        ErrorCase{"await scene Nowhere", 1, "no scene named \"Nowhere\""},
        ErrorCase{"await menu", 1, "usage: await scene NAME [SECONDS]"},
        ErrorCase{"pref get bool Key", 1, "pref type must be int, float or string"},
        ErrorCase{"pref set int Key 3000000000", 1, "does not fit a 32-bit integer"},
        ErrorCase{"pref fetch int Key", 1, "pref takes get or set"},
        ErrorCase{"key space pressed", 1, "key takes down or up, got \"pressed\""},
        ErrorCase{"touch up 4", 1, "touch 4 is not down"},
        ErrorCase{"touch down 1 5", 1, "usage: touch down ID X Y"},
        ErrorCase{"internet maybe", 1, "internet takes on or off"},
        ErrorCase{"click #Helper", 1, "object \"Helper\" has no Button"},
        ErrorCase{"click Probe.count", 1, "Probe.count is not a scene object"}));

// Calls runScript directly, because DriverTest::run supplies a restart callback each time and
// would hide this case.
TEST_F(DriverTest, RestartWithoutARelauncherIsAnError) {
    std::istringstream in("restart");
    std::ostringstream out;
    // No options are passed, so there is no callback that could build a new world.
    EXPECT_EQ(runScript(*world, in, out), kScriptFailed);
    // The output is parsed as a whole, so it must be a single JSON document; a second line would
    // make the parse throw.
    EXPECT_EQ(engine::Json::parse(out.str()), engine::Json::parse(R"j({"error": "restart is not available in this run", "line": 1})j"));
}

} // namespace
} // namespace driver::testing
