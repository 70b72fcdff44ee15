// Relaunching, quitting and the shape of a script.
#include "tests/driver/driver_fixture.h"

namespace driver::testing {
namespace {

using engine::Json;

TEST_F(DriverTest, RestartRelaunchesOnTheSameProfileFile) {
    const ScriptRun r = run("pref set int Araba1 1\npref set string Name Ali\nset Probe.count 9\nload Garage\n"
                            "restart\nscene\npref get int Araba1\npref get string Name\nget Probe.count");
    ASSERT_EQ(r.status, 0) << r.text;
    ASSERT_EQ(r.answers.size(), 4u);
    EXPECT_EQ(r.answers[0], Json::parse(R"j({"scene": "Menu"})j")); // back at the first scene
    EXPECT_EQ(r.answers[1]["value"], 1);
    EXPECT_EQ(r.answers[2]["value"], "Ali");
    EXPECT_EQ(r.answers[3]["value"], 0); // scene state does not survive a relaunch
}

TEST_F(DriverTest, LogKeepsLinesTheOldGameWroteBeforeARestart) {
    const ScriptRun r = run("call Probe Say before\nrestart\ncall Probe Say after\nlog");
    ASSERT_EQ(r.status, 0) << r.text;
    EXPECT_EQ(r.answers.back(), Json::parse(R"j({"log": ["before", "after"]})j"));
}

TEST_F(DriverTest, QuitEndsTheRunSuccessfully) {
    const ScriptRun r = run("scene\nquit\nscene\njump");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.answers.size(), 1u);
}

TEST_F(DriverTest, CommentsAndBlankLinesAreSkippedButHashAddressesAreNot) {
    const ScriptRun r = run("# a whole-line comment\n   \n#get #Panel\nget #Panel.name # trailing comment\n"
                            "get #Helper.label#not-a-comment\nscene");
    // `#not-a-comment` is glued to its word: it is part of the address, which fails.
    EXPECT_EQ(r.status, kScriptFailed);
    ASSERT_EQ(r.answers.size(), 2u) << r.text;
    EXPECT_EQ(r.answers[0]["value"], "Panel");
    EXPECT_EQ(r.answers[1]["line"], 5);
}

} // namespace
} // namespace driver::testing
