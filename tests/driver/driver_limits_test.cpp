// Hostile or mistyped input stops the run with a short error; none of it crashes the game,
// hangs it or floods the output.
#include "platform/calendar/daily_reward_calendar.h"
#include "tests/driver/driver_fixture.h"

#include <chrono>

namespace driver::testing {
namespace {

// The brackets balance, so nested(2) is "[[]]": valid JSON that can be refused only for its depth.
std::string nested(size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

// Each script gets a `scene` line after the bad one. If the run went on, the last answer would be
// the scene, so finding the error there proves that it stopped.
TEST_F(DriverTest, OutOfRangeInputIsAnErrorNamingTheLimit) {
    struct Case {
        std::string script;
        std::string message;
    };
    // Several values pass one check so that they reach another. 9200000000000000000 still fits a
    // signed 64-bit integer, 1e39 fits a double but not a float, and nested(50000) is 100000
    // bytes, well under the line limit. One calendar move of 60000 days is allowed; the second
    // would make 120000. 2u << 20 is 2097152 bytes, twice the longest line.
    const std::vector<Case> cases = {
        {"wait nan", "must be a number"},
        {"wait inf", "must be a number"},
        {"wait 1e300", "the seconds to wait must be at most 166666 s"},
        // Numbers are decimal everywhere, and a float holds them.
        {"wait 0x1p3", "the seconds to wait must be a number, got 0x1p3"},
        {"wait 1e3x", "must be a number"},
        {"pref set float Fuel 1e39", "the value of pref Fuel must be a number within a float's range, got 1e39"},
        {"pref set float Fuel -0x1p3", "must be a number"},
        {"set Probe.speed -1e39", "must be a number within a float's range"},
        {"await scene Garage nan", "must be a number"},
        {"await scene Garage 1e300", "the seconds to await must be at most"},
        {"frames 9200000000000000000", "the frame count must be at most 10000000"},
        {"frames 10000001", "the frame count must be at most 10000000"},
        {"set Probe.numbers " + nested(50000), "nested deeper than 64 levels"},
        {"calendar day +100001", "calendar day takes a number of days"},
        {"calendar day +60000\ncalendar day +60000", "more than 100000 days"},
        {"get " + std::string(2u << 20, 'x'), "is longer than 1048576 bytes"},
    };
    for (const Case& c : cases) {
        // Some scripts run to megabytes, so only their first 60 bytes label a failure.
        SCOPED_TRACE(c.script.substr(0, 60));
        // launch() finishes before the assignment destroys the old world, so for a moment both
        // exist.
        world = launch();
        const ScriptRun r = run(c.script + "\nscene");
        EXPECT_EQ(r.status, kScriptFailed);
        ASSERT_FALSE(r.answers.empty());
        // With no "error" key this gives an empty string, so the check below fails instead of
        // throwing.
        const std::string error = r.answers.back().value("error", "");
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
}

TEST_F(DriverTest, AHugeBadWordIsQuotedShortInTheError) {
    // The long word arrives as a number, as a command name and as a quoted argument. At about
    // 500000 bytes each line stays under the length limit, so the word itself has to be shortened.
    for (const std::string& script : {"frames " + std::string(500000, '9') + "x", std::string(500000, 'z'), "wait \"" + std::string(500000, 'q') + "\""}) {
        const ScriptRun r = run(script);
        EXPECT_EQ(r.status, kScriptFailed);
        EXPECT_LT(r.text.size(), 2500u);
        EXPECT_NE(r.text.find("more bytes"), std::string::npos) << r.text.substr(0, 300);
    }
}

TEST_F(DriverTest, ManyCalendarDayMovesCostNothingAndAddUp) {
    // Each move once wrapped the previous date source: 100,000 of them took minutes and a
    // deeper stack than a thread has.
    std::string script;
    // Each pair of moves adds one day, so 50,000 pairs end at +50000. The offset peaks at +50001,
    // inside the 100000 days allowed; moves of +2 alone would pass it.
    for (int i = 0; i < 100000; ++i) script += i % 2 ? "calendar day -1\n" : "calendar day +2\n";
    script += "calendar\n";
    const ScriptRun r = run(script);
    ASSERT_EQ(r.status, 0) << r.text.substr(0, 300);
    const auto expected = calendar::localToday() + std::chrono::days{50000};
    EXPECT_EQ(r.answers.back()["calendar"]["today"], calendar::isoDate(expected));
}

} // namespace
} // namespace driver::testing
