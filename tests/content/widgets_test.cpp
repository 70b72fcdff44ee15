// Widget rules scripts and the automation driver rely on: clicks only reach listeners of an
// interactive widget, values are clamped and notify only on change, and scene data is taken as
// written until the widget wakes.
#include "content_world.h"

using namespace engine;

namespace {

// Drives single widgets through their setters, click() and writes by field name, and counts what
// their events deliver. listen() ties an event to the fixture's one counter, fired, and keeps the
// latest value in last. Expected counts therefore run on from step to step, and a step that must
// stay silent shows as an unchanged count. Where beginBatch() and endBatch() enclose the setup,
// the widget is filled in the way a loader does it, before its rules apply.
struct Widgets : ContentWorld {
    int fired = 0;
    Json last;
    void listen(Event& e) {
        // The listener captures the fixture, so the event may only fire while the fixture lives.
        // Listening to a second event in the same test adds to the same count.
        e.addListener([this](const Json& v) {
            ++fired;
            last = v;
        });
    }
};

TEST_F(Widgets, ButtonClickReachesListenersOnlyWhenInteractive) {
    struct Case {
        const char* what;
        bool interactable, enabled, active;
        bool runs;
    };
    // Each row after the first switches off one condition, so a failure names the condition that
    // was ignored.
    for (const Case& c : {Case{"interactive", true, true, true, true}, Case{"not interactable", false, true, true, false},
                          Case{"component off", true, false, true, false}, Case{"object hidden", true, true, false, false}}) {
        auto& b = add<Button>(c.what);
        b.interactable = c.interactable;
        b.setEnabled(c.enabled);
        b.object().setActive(c.active);
        // The counter is shared by all rows, so it starts again for each button.
        fired = 0;
        listen(b.onClick);
        EXPECT_EQ(b.click(), c.runs) << c.what;
        EXPECT_EQ(fired, c.runs ? 1 : 0) << c.what;
    }
}

TEST_F(Widgets, SliderClampsRoundsAndNotifiesOnlyOnChange) {
    auto& s = add<Slider>();
    s.minValue = 0;
    s.maxValue = 10;
    listen(s.onValueChanged);

    s.setValue(25);
    EXPECT_FLOAT_EQ(s.value(), 10);
    EXPECT_EQ(fired, 1);
    EXPECT_FLOAT_EQ(last.get<float>(), 10) << "listeners get the clamped value";
    // Clamping comes before the comparison with the current value: 11 becomes 10, which is what
    // the slider already holds.
    s.setValue(11);
    EXPECT_EQ(fired, 1) << "still 10: no change, no event";
    s.setValue(-3);
    EXPECT_FLOAT_EQ(s.value(), 0);
    EXPECT_EQ(fired, 2);
    s.setValueWithoutNotify(4);
    EXPECT_EQ(fired, 2);

    s.wholeNumbers = true;
    // 6.6 rounds to 7, and 7 on a range of 0 to 10 is 0.7 normalized.
    s.setValue(6.6f);
    EXPECT_FLOAT_EQ(s.value(), 7);
    EXPECT_FLOAT_EQ(s.normalizedValue(), 0.7f);
}

TEST_F(Widgets, SceneDataIsTakenAsWrittenWhileTheSceneIsFilledIn) {
    // A loader may write the value before the range; nothing may fire while the scene is built.
    world.beginBatch();
    auto& s = add<Slider>();
    listen(s.onValueChanged);
    writeField(s, "value", 0.45);
    writeField(s, "maxValue", 3.0);
    auto& d = add<Dropdown>();
    listen(d.onValueChanged);
    // Index 2 is written while there are no options at all. Limiting it here would lose it; by the
    // end of the batch there are three options and it is valid.
    writeField(d, "value", 2);
    writeField(d, "options", Json::array({"a", "b", "c"}));
    world.endBatch();

    EXPECT_FLOAT_EQ(s.value(), 0.45f) << "not clamped to the default range of 0..1 first";
    EXPECT_EQ(d.value(), 2);
    EXPECT_EQ(fired, 0);

    // Afterwards the driver's writes behave like the player's changes.
    writeField(s, "value", 2.0);
    EXPECT_EQ(fired, 1);
    EXPECT_FLOAT_EQ(readField(s, "value").get<float>(), 2);

    // A script setting a widget on a panel that has never been shown still notifies.
    world.beginBatch();
    auto& hidden = add<Dropdown>("Hidden");
    hidden.options = {"a", "b"};
    // Hidden before the batch ends, so the widget is never active outside the batch.
    hidden.object().setActive(false);
    world.endBatch();
    listen(hidden.onValueChanged);
    hidden.setValue(1);
    // The count includes the slider's event above, so the dropdown added one.
    EXPECT_EQ(fired, 2);
}

TEST_F(Widgets, DropdownKeepsAValidIndex) {
    auto& d = add<Dropdown>();
    EXPECT_EQ(d.value(), 0);
    EXPECT_EQ(d.selectedText(), "") << "no options";
    d.options = {"Choose", "eu", "us", "asia"};
    listen(d.onValueChanged);

    // Four options make 3 the highest index, so 99 lands on 3; -1 lands on 0 in the same way. Both
    // are changes and both notify.
    d.setValue(99);
    EXPECT_EQ(d.value(), 3);
    EXPECT_EQ(last.get<int>(), 3);
    d.setValue(-1);
    EXPECT_EQ(d.value(), 0);
    EXPECT_EQ(fired, 2);
    d.setValue(0);
    EXPECT_EQ(fired, 2);

    d.setValue(3);
    // The list is shortened in place, not through a setter, and the index must still be valid at
    // the next read: 3 with two options left gives 1.
    d.options.resize(2);
    EXPECT_EQ(d.value(), 1) << "fewer options: the index follows";
    EXPECT_EQ(d.selectedText(), "eu");
}

TEST_F(Widgets, InputFieldLimitCountsCharactersAndTypingNeedsAnInteractiveField) {
    auto& f = add<InputField>();
    f.characterLimit = 4;
    listen(f.onValueChanged);
    // The four characters kept take six bytes in UTF-8, since the first two need two each. A limit
    // in bytes would have stopped after those two.
    f.setText("Şükrü");
    EXPECT_EQ(f.text(), "Şükr") << "cut after four characters, not four bytes";
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(last, "Şükr");
    f.setText("Şükrü Bey");
    EXPECT_EQ(fired, 1) << "the same after the cut";

    f.interactable = false;
    EXPECT_FALSE(f.type("x"));
    EXPECT_FALSE(f.endEdit());
    f.interactable = true;
    // Emptied first, so the text that endEdit() reports is just what is typed next.
    f.setText("");
    EXPECT_TRUE(f.type("Al"));
    int ended = 0;
    // Adds one only if the value is the typed text, so a total of 1 proves both a single call and
    // the right value.
    f.onEndEdit.addListener([&](const Json& v) { ended += v == "Al"; });
    EXPECT_TRUE(f.endEdit());
    EXPECT_EQ(ended, 1);
}

TEST_F(Widgets, ToggleClickFlipsStateAndShowsTheCheckMark) {
    auto& check = add<Image>("check");
    auto& t = add<Toggle>();
    t.graphic = Ref<Graphic>(&check);
    listen(t.onValueChanged);
    EXPECT_TRUE(t.click());
    EXPECT_TRUE(t.isOn());
    EXPECT_TRUE(check.enabled());
    EXPECT_EQ(last, true);
    t.setIsOn(true);
    EXPECT_EQ(fired, 1);
    // interactable stops click() only. setIsOn() still changes the state, updates the check mark
    // and notifies.
    t.interactable = false;
    EXPECT_FALSE(t.click());
    t.setIsOn(false);
    EXPECT_FALSE(check.enabled()) << "code still sets it";
    EXPECT_EQ(fired, 2);
}

TEST_F(Widgets, StateTheDriverUsesIsReachableByFieldName) {
    auto& text = add<Text>();
    writeField(text, "text", "1000");
    writeField(text, "color", "#ff0000");
    EXPECT_EQ(text.text, "1000");
    EXPECT_EQ(text.color, Color::red());

    auto& image = add<Image>();
    writeField(image, "fillAmount", 1.5);
    EXPECT_FLOAT_EQ(image.fillAmount(), 1) << "clamped on the way in";
    EXPECT_NE(image.type().field("sprite"), nullptr);

    auto& button = add<Button>();
    writeField(button, "interactable", false);
    EXPECT_FALSE(button.click());

    auto& dropdown = add<Dropdown>();
    // Options go in before the index because this dropdown is not in a batch, where an index could
    // wait for its option.
    writeField(dropdown, "options", Json::array({"Low", "High"}));
    writeField(dropdown, "value", 1);
    EXPECT_EQ(readField(dropdown, "value"), 1);
    EXPECT_EQ(readField(dropdown, "options"), Json::array({"Low", "High"}));
}

// A tag counts only with digits and a closing bracket. A malformed one stays in the same run as
// the text around it, so the row with an empty number gives one run, not three.
TEST(InlineSprites, TagsBecomePicturesAndAnythingElseStaysText) {
    struct Case {
        const char* text;
        const char* runs; // t:<text> or s:<index>, joined by '|'
    };
    const Case cases[] = {
        {"<sprite=3>", "s:3"},
        {"Ali <sprite=0> 12", "t:Ali |s:0|t: 12"},
        {"<sprite=1><sprite=22>", "s:1|s:22"},
        {"a<sprite=>b", "t:a<sprite=>b"},
        {"<sprite=x>", "t:<sprite=x>"},
        {"<sprite=4", "t:<sprite=4"},
        {"", ""},
    };
    for (const Case& c : cases) {
        std::string out;
        forEachInlineRun(c.text, [&](const InlineRun& r) {
            if (!out.empty()) out += '|';
            // A negative spriteIndex marks a run of text; zero is already a valid picture.
            out += r.spriteIndex >= 0 ? "s:" + std::to_string(r.spriteIndex) : "t:" + std::string(r.text);
        });
        EXPECT_EQ(out, c.runs) << c.text;
    }
}

TEST_F(Widgets, TextMeshShowsPicturesOfItsExchangeableSet) {
    auto& badge = add<TextMesh3D>();
    badge.text = "<sprite=0>";
    EXPECT_EQ(badge.inlineSprite(0), nullptr) << "no set yet";
    writeField(badge, "text", "<sprite=0>");
    badge.spriteAsset = world.assets().get<SpriteSet>("sprites/icon/avatar/5");
    ASSERT_NE(badge.inlineSprite(0), nullptr);
    EXPECT_EQ(badge.inlineSprite(0)->name(), "icon/avatar/5");
    // An index past the end of the set gives null, the same answer as having no set.
    EXPECT_EQ(badge.inlineSprite(1), nullptr);
}

} // namespace
