// Clicking, typing and reading widgets as a player sees them.
#include "tests/driver/driver_fixture.h"

namespace driver::testing {
namespace {

using engine::Json;

TEST_F(DriverTest, ObjectsPrintTheStateOfTheirWidgets) {
    // Names with a space need quotes around the address, or they would split into two words.
    const ScriptRun r = run("get #Title\nget \"#Play Button\"\nget #Region\nget \"#Name Input\"");
    ASSERT_EQ(r.status, 0) << r.text;
    EXPECT_EQ(r.answers[0]["value"], Json::parse(R"j({"name": "Title", "active": true, "tag": "Untagged",
                                                     "text": "carcity", "color": [1.0, 1.0, 0.0, 1.0]})j"));
    // No colour is set on this image in the fixture, so the white here is the default.
    EXPECT_EQ(r.answers[1]["value"], Json::parse(R"j({"name": "Play Button", "active": true, "tag": "Untagged",
                                                     "sprite": "icon/coin", "color": [1.0, 1.0, 1.0, 1.0], "interactable": true})j"));
    EXPECT_EQ(r.answers[2]["value"], Json::parse(R"j({"name": "Region", "active": true, "tag": "Untagged",
                                                     "interactable": true, "value": 1, "options": ["Europe", "Asia"]})j"));
    EXPECT_EQ(r.answers[3]["value"]["text"], "");
}

// A click on a button that is not interactable is no error: the script goes on and the listeners
// stay silent, as when a player presses a greyed-out button.
TEST_F(DriverTest, ClickRunsTheListenersOnlyOfAnInteractableButton) {
    ASSERT_EQ(run("click \"#Play Button\"\nclick \"#Locked Button\"\nclick \"#Play Button\"").status, 0);
    // Two clicks on Play Button add 1 each; had the locked one fired, the count would be 102.
    EXPECT_EQ(controller().count, 2);
    // A field holding the button is as good as its name.
    ASSERT_EQ(run("set Probe.panel \"Play Button\"\nclick Probe.panel").status, 0);
    // The world is kept between calls to run, so the count goes on from 2.
    EXPECT_EQ(controller().count, 3);
}

// Unlike a locked button, one that is switched off cannot be seen at all, so clicking it stops the
// script.
TEST_F(DriverTest, ClickingASwitchedOffButtonIsAnError) {
    const ScriptRun r = run("click \"#Closed Button\"");
    EXPECT_EQ(r.status, kScriptFailed);
    EXPECT_EQ(r.answers.back()["error"], "button \"Closed Button\" is not active: a player cannot reach it");
    EXPECT_EQ(controller().count, 0);
}

TEST_F(DriverTest, TypeReplacesTheTextAndFinishesEditing) {
    // The text after the closing quote still belongs to the same word, so .text extends the
    // address. "Ali Veli" has eight characters and the field takes five.
    const ScriptRun r = run("type \"#Name Input\" \"Ali Veli\"\nget \"#Name Input\".text");
    ASSERT_EQ(r.status, 0) << r.text;
    EXPECT_EQ(r.answers[0]["value"], "Ali V"); // cut at the field's limit
    EXPECT_EQ(controller().label, "Ali V");     // its end-of-editing listener saw the text
}

// Title has a Text component, but showing text does not make an object a field to type into.
TEST_F(DriverTest, TypeIntoSomethingElseIsAnError) {
    const ScriptRun r = run("type #Title hello");
    EXPECT_EQ(r.status, kScriptFailed);
    EXPECT_EQ(r.answers.back()["error"], "object \"Title\" has no InputField to type into");
}

} // namespace
} // namespace driver::testing
