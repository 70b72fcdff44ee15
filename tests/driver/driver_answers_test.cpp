// What each answering command prints, exactly, on one line of JSON.
#include "tests/driver/driver_fixture.h"

namespace driver::testing {
namespace {

using engine::Json;

// A script may hold several commands, one per line. Only the last answer is compared, so the lines
// before it can set up what the last one asks for, as `pref set` does before `pref get`.
struct AnswerCase {
    const char* script;
    const char* expected; // the JSON of the last answer
};

// gtest builds a new fixture for each case, so each one launches its own world and a preference
// set by one script is not left in the world of the next.
class Answers : public DriverTest, public ::testing::WithParamInterface<AnswerCase> {};

// The expected text is parsed before it is compared, so its spacing and line breaks do not matter.
// Numbers compare by value: an answer of 0 would also equal an expected 0.0.
TEST_P(Answers, PrintTheDocumentedJson) {
    const ScriptRun r = run(GetParam().script);
    // A failed script leaves its error as the last answer, so the status is checked first and the
    // raw output is shown with the failure.
    ASSERT_EQ(r.status, 0) << r.text;
    // This has to stop the test, because back() on an empty vector is undefined.
    ASSERT_FALSE(r.answers.empty());
    EXPECT_EQ(r.answers.back(), Json::parse(GetParam().expected));
}

const Json kPanel = {{"name", "Panel"}, {"active", false}, {"tag", "Untagged"}};

// A preference that was never set answers with the zero value of the type asked for, 0.0 or an
// empty string, and not with an error. Quotes keep a name with a space as one word. An address can
// start from a component type (`Probe.count`) or from an object name (`#Controller:Probe.label`),
// and the answer repeats it as written. Indexes count from zero, so `numbers[2]` is the third
// element. Queries that find nothing, such as `tagged Nobody` or an unused `log`, still answer,
// with an empty list.
INSTANTIATE_TEST_SUITE_P(
    Driver, Answers,
    ::testing::Values(
        AnswerCase{"scene", R"j({"scene": "Menu"})j"},
        AnswerCase{"pref set int Araba1 3\npref get int Araba1", R"j({"pref": "Araba1", "type": "int", "value": 3})j"},
        AnswerCase{"pref set string \"Player Name\" \"Ali Veli\"\npref get string \"Player Name\"",
                   R"j({"pref": "Player Name", "type": "string", "value": "Ali Veli"})j"},
        AnswerCase{"pref get float Missing", R"j({"pref": "Missing", "type": "float", "value": 0.0})j"},
        AnswerCase{"pref get string Missing", R"j({"pref": "Missing", "type": "string", "value": ""})j"},
        // Active objects only, in creation order.
        AnswerCase{"tagged Player", R"j({"tagged": "Player", "names": ["Helper", "Car3(Clone)"]})j"},
        AnswerCase{"tagged Nobody", R"j({"tagged": "Nobody", "names": []})j"},
        AnswerCase{"get Probe.count", R"j({"address": "Probe.count", "value": 0})j"},
        AnswerCase{"get Probe.label", R"j({"address": "Probe.label", "value": "start"})j"},
        AnswerCase{"get #Controller:Probe.label", R"j({"address": "#Controller:Probe.label", "value": "start"})j"},
        AnswerCase{"get #Controller:Probe.tint", R"j({"address": "#Controller:Probe.tint", "value": [0.0, 0.5, 1.0, 1.0]})j"},
        AnswerCase{"get #Controller:Probe.offset", R"j({"address": "#Controller:Probe.offset", "value": [1.0, 2.0, 3.0]})j"},
        AnswerCase{"get #Controller:Probe.panel",
                   R"j({"address": "#Controller:Probe.panel", "value": {"name": "Panel", "active": false, "tag": "Untagged"}})j"},
        // A component reference prints as the state of its object.
        AnswerCase{"get #Controller:Probe.partner",
                   R"j({"address": "#Controller:Probe.partner", "value": {"name": "Helper", "active": true, "tag": "Player"}})j"},
        AnswerCase{"get #Controller:Probe.partner.label", R"j({"address": "#Controller:Probe.partner.label", "value": "helper"})j"},
        AnswerCase{"get #Controller:Probe.numbers[2]", R"j({"address": "#Controller:Probe.numbers[2]", "value": 30})j"},
        AnswerCase{"get #Controller:Probe.items[1].tag", R"j({"address": "#Controller:Probe.items[1].tag", "value": "Player"})j"},
        AnswerCase{"get #Controller:Probe.picture", R"j({"address": "#Controller:Probe.picture", "value": "Checker"})j"},
        AnswerCase{"get #Controller:Probe.paint",
                   R"j({"address": "#Controller:Probe.paint", "value": {"name": "Red Paint", "mainTexture": "Checker",
                       "color": [1.0, 0.0, 0.0, 1.0], "floats": {"_Glossiness": 0.5},
                       "colors": {"_EmissionColor": [0.0, 0.0, 0.0, 1.0]}, "textures": {"_ShadowTex": "Checker"}}})j"},
        AnswerCase{"get #Controller:Probe.paint.floats._Glossiness",
                   R"j({"address": "#Controller:Probe.paint.floats._Glossiness", "value": 0.5})j"},
        // A switched-off object is still reachable by name, and says so.
        AnswerCase{"get #Panel", R"j({"address": "#Panel", "value": {"name": "Panel", "active": false, "tag": "Untagged"}})j"},
        AnswerCase{"get #Car3(Clone).tag", R"j({"address": "#Car3(Clone).tag", "value": "Player"})j"},
        AnswerCase{"get #Helper.label", R"j({"address": "#Helper.label", "value": "helper"})j"},
        AnswerCase{"get #Helper.Probe.enabled", R"j({"address": "#Helper.Probe.enabled", "value": true})j"},
        AnswerCase{"call Probe Twice 21", R"j({"call": "Probe.Twice", "value": 42})j"},
        AnswerCase{"status",
                   R"j({"status": {"scene": "Menu", "time": 0.0, "timeScale": 1.0, "quality": 2, "soundPaused": false,
                       "screen": [1280, 720, false], "vibrations": 0, "openedUrls": [], "internet": true}})j"},
        AnswerCase{"log", R"j({"log": []})j"}));

TEST_F(DriverTest, CommandsThatOnlyActPrintNothing) {
    // The touch commands share the id 1 from down to up. The comment and the blank line at the end
    // belong to the check too: they must add no output.
    const ScriptRun r = run("frames 2\nwait 0.1\nset Probe.count 4\ncall Probe Add 1\nkey space down\naxis Horizontal 0.5\n"
                            "touch down 1 10 20\ntouch move 1 11 21\ntouch up 1\ninternet off\npref set int A 1\n"
                            "load Garage\nawait scene Garage\n# a comment\n\n");
    // Both checks are needed: the empty text shows that nothing was printed, and the status shows
    // that the script did not fail.
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.text, "");
}

TEST_F(DriverTest, StatusFollowsTheServicesAndTime) {
    // Buzz is called twice so that a counter can be told from a flag. `status` comes last because
    // it reads what the earlier lines changed.
    const ScriptRun r = run("call Probe Browse https://example.org/rate\ncall Probe Buzz\ncall Probe Buzz\ninternet off\n"
                            "wait 1.5\nstatus",
                            50);
    ASSERT_EQ(r.status, 0) << r.text;
    // On a const JSON value, operator[] must not be given a missing key. An error answer has no
    // "status", which is why the assertion above stops the test first.
    const Json& s = r.answers.back()["status"];
    // At 50 frames per second 1.5 s is 75 steps of 0.02 s. 0.02 has no exact binary form, so a sum
    // of such steps can miss 1.5 by a few last bits.
    EXPECT_NEAR(s["time"].get<double>(), 1.5, 1e-9);
    EXPECT_EQ(s["vibrations"], 2);
    EXPECT_EQ(s["openedUrls"], Json::array({"https://example.org/rate"}));
    EXPECT_EQ(s["internet"], false);
}

TEST_F(DriverTest, LogPrintsOnlyLinesWrittenSinceTheLastLog) {
    // The quoted sentence reaches Say as one argument and so gives one log line. The last two
    // `log` commands have nothing between them, which shows that reading the log uses up its
    // lines.
    const ScriptRun r = run("call Probe Say Error\ncall Probe Say \"Player Name is invalid.\"\nlog\ncall Probe Say again\nlog\nlog");
    ASSERT_EQ(r.status, 0) << r.text;
    // Say prints no answer of its own, so three `log` commands give exactly three answers. The
    // indexes below rely on that count.
    ASSERT_EQ(r.answers.size(), 3u);
    EXPECT_EQ(r.answers[0], Json::parse(R"j({"log": ["Error", "Player Name is invalid."]})j"));
    EXPECT_EQ(r.answers[1], Json::parse(R"j({"log": ["again"]})j"));
    EXPECT_EQ(r.answers[2], Json::parse(R"j({"log": []})j"));
}

} // namespace
} // namespace driver::testing
