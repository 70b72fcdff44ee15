// The player's presses on the UI: what a point lands on and what pressing, dragging and letting
// go do to buttons, toggles, sliders, drop-downs and text inputs.
#include "platform/ui_input/ui_interaction.h"
#include "tests/window/window_world.h"

namespace window::testing {
namespace {

using engine::Vec2;

// The canvas is 800 x 600 units; on this 1600 x 1200 screen a unit is two pixels and the
// canvas centre is at (800, 600).
const Vec2 kScreen{1600, 1200};
Vec2 at(Vec2 units) { return Vec2(800, 600) + units * 2.f; }

struct Interaction : WindowWorld, ::testing::Test {
    engine::SceneObject& root = canvas();
    ui_input::UiInteraction ui;
    void tap(Vec2 units, int pointer = 0) {
        ui.pointerDown(world, pointer, at(units), kScreen);
        ui.pointerUp(world, pointer, at(units), kScreen);
    }
};

TEST_F(Interaction, AButtonClicksWhenReleasedOverItselfAndShowsThePressMeanwhile) {
    auto& button = widget<engine::Button>("Play", root, {0, 0}, {100, 40});
    int clicks = 0;
    button.onClick.addListener([&](const engine::Json&) { ++clicks; });

    ui.pointerDown(world, 0, at({10, 5}), kScreen);
    EXPECT_EQ(ui.state().pressed.get(), &button);
    EXPECT_EQ(clicks, 0) << "a press alone is not a click";
    ui.pointerUp(world, 0, at({10, 5}), kScreen);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(ui.state().pressed.get(), nullptr);

    // Sliding off before letting go is a change of mind.
    ui.pointerDown(world, 0, at({10, 5}), kScreen);
    ui.pointerMove(world, 0, at({200, 5}), kScreen);
    ui.pointerUp(world, 0, at({200, 5}), kScreen);
    EXPECT_EQ(clicks, 1);

    tap({49, 19});
    EXPECT_EQ(clicks, 2) << "the rectangle's edge is inside";
    tap({51, 0});
    EXPECT_EQ(clicks, 2) << "just outside";
}

TEST_F(Interaction, TheTopmostPictureTakesThePressAndHandsItToItsWidget) {
    auto& behind = widget<engine::Button>("Behind", root, {0, 0}, {100, 40});
    auto& front = widget<engine::Button>("Front", root, {0, 0}, {100, 40}); // later in the scene: on top
    int behindClicks = 0, frontClicks = 0;
    behind.onClick.addListener([&](const engine::Json&) { ++behindClicks; });
    front.onClick.addListener([&](const engine::Json&) { ++frontClicks; });
    // A label on the front button: pressing the text presses the button.
    engine::SceneObject& label = element("Label", front.object(), {0, 0}, {80, 20});
    label.addComponent<engine::Text>().text = "PLAY";

    tap({0, 0});
    EXPECT_EQ(frontClicks, 1);
    EXPECT_EQ(behindClicks, 0);

    // A switched-off button lets the press through to the one behind.
    front.object().setActive(false);
    tap({0, 0});
    EXPECT_EQ(behindClicks, 1);

    // A panel that catches touches covers what is behind it; one that does not lets them through.
    front.object().setActive(true);
    engine::SceneObject& panel = element("Panel", root, {0, 0}, {800, 600});
    auto& shade = panel.addComponent<engine::Image>();
    tap({0, 0});
    EXPECT_EQ(frontClicks + behindClicks, 2) << "the panel blocks";
    shade.raycastTarget = false;
    tap({0, 0});
    EXPECT_EQ(frontClicks, 2);

    // A canvas of a higher sort order is on top of this one whatever the scene order.
    engine::SceneObject& below = canvas("Below", -1);
    auto& hidden = widget<engine::Button>("Hidden", below, {0, 0}, {100, 40});
    int hiddenClicks = 0;
    hidden.onClick.addListener([&](const engine::Json&) { ++hiddenClicks; });
    tap({0, 0});
    EXPECT_EQ(hiddenClicks, 0);
    EXPECT_EQ(frontClicks, 3);
}

TEST_F(Interaction, AWidgetThatIsNotInteractableTakesThePressAndDoesNothing) {
    auto& behind = widget<engine::Button>("Behind", root, {0, 0}, {100, 40});
    auto& locked = widget<engine::Button>("Locked", root, {0, 0}, {100, 40});
    locked.interactable = false;
    int clicks = 0;
    behind.onClick.addListener([&](const engine::Json&) { ++clicks; });
    locked.onClick.addListener([&](const engine::Json&) { ++clicks; });
    tap({0, 0});
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(ui.state().pressed.get(), nullptr);
}

TEST_F(Interaction, TogglesFlipAndSlidersFollowTheFingerWithinTheirRange) {
    auto& toggle = widget<engine::Toggle>("Sound", root, {0, 200}, {60, 60});
    tap({0, 200});
    EXPECT_TRUE(toggle.isOn());
    tap({0, 200});
    EXPECT_FALSE(toggle.isOn());

    auto& slider = widget<engine::Slider>("Suspension", root, {0, 0}, {200, 20});
    slider.minValue = 0;
    slider.maxValue = 0.6f;
    std::vector<float> changes;
    slider.onValueChanged.addListener([&](const engine::Json& v) { changes.push_back(v.get<float>()); });
    // The slider spans x = -100 to 100 units.
    ui.pointerDown(world, 3, at({-50, 0}), kScreen);
    EXPECT_NEAR(slider.value(), 0.15f, 1e-5);
    ui.pointerMove(world, 3, at({50, 30}), kScreen); // dragging off the bar still drags
    EXPECT_NEAR(slider.value(), 0.45f, 1e-5);
    ui.pointerMove(world, 3, at({400, 0}), kScreen);
    EXPECT_NEAR(slider.value(), 0.6f, 1e-5) << "held at the end of its range";
    ui.pointerUp(world, 3, at({400, 0}), kScreen);
    ui.pointerMove(world, 3, at({-100, 0}), kScreen);
    EXPECT_NEAR(slider.value(), 0.6f, 1e-5) << "let go: no longer dragged";
    EXPECT_EQ(changes.size(), 3u);
}

TEST_F(Interaction, ADropDownOpensOnATapAndTakesTheOptionTappedNext) {
    auto& regions = widget<engine::Dropdown>("Region", root, {0, 100}, {200, 40});
    regions.options = {"Europe", "Asia", "America"};
    tap({0, 100});
    ASSERT_EQ(ui.state().openDropdown.get(), &regions);

    // The rows lie below the box, one box high each: the second is 80 units below its centre.
    const auto rows = ui_input::dropdownRows(regions, kScreen);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_TRUE(rows[1].contains(at({0, 20})));
    ui.pointerDown(world, 0, at({0, 20}), kScreen);
    EXPECT_EQ(regions.value(), 1);
    EXPECT_EQ(ui.state().openDropdown.get(), nullptr);
    ui.pointerUp(world, 0, at({0, 20}), kScreen);

    // A tap elsewhere closes the list without choosing, and clicks nothing behind it.
    auto& behind = widget<engine::Button>("Behind", root, {0, -200}, {100, 40});
    int clicks = 0;
    behind.onClick.addListener([&](const engine::Json&) { ++clicks; });
    tap({0, 100});
    tap({0, -200});
    EXPECT_EQ(regions.value(), 1);
    EXPECT_EQ(ui.state().openDropdown.get(), nullptr);
    EXPECT_EQ(clicks, 0);
}

TEST_F(Interaction, ATextInputTakesTypingUntilReturnOrAPressElsewhere) {
    auto& name = widget<engine::InputField>("Name", root, {0, 0}, {300, 40});
    name.characterLimit = 12;
    std::vector<std::string> ends;
    name.onEndEdit.addListener([&](const engine::Json& t) { ends.push_back(t.get<std::string>()); });

    ui.typeText("ignored");
    EXPECT_EQ(name.text(), "") << "nothing is being edited yet";
    tap({0, 0});
    ASSERT_TRUE(ui.editingText());
    ui.typeText("Ali ");
    ui.typeText("Veliğ");
    ui.backspace(); // takes the whole two-byte ğ
    EXPECT_EQ(name.text(), "Ali Veli");
    ui.typeText(" Kaya Demir");
    EXPECT_EQ(name.text(), "Ali Veli Kay") << "cut at the character limit";
    ui.submit();
    EXPECT_FALSE(ui.editingText());
    EXPECT_EQ(ends, std::vector<std::string>{"Ali Veli Kay"});

    tap({0, 0});
    ui.backspace();
    tap({0, 250}); // a press on nothing ends the edit too
    EXPECT_FALSE(ui.editingText());
    EXPECT_EQ(ends.back(), "Ali Veli Ka");

    name.interactable = false;
    tap({0, 0});
    EXPECT_FALSE(ui.editingText());
}

TEST_F(Interaction, AWidgetRemovedWhileHeldIsForgotten) {
    auto& button = widget<engine::Button>("Play", root, {0, 0}, {100, 40});
    int clicks = 0;
    button.onClick.addListener([&](const engine::Json&) { ++clicks; });
    ui.pointerDown(world, 0, at({0, 0}), kScreen);
    world.destroy(button.object());
    world.frame(1.0 / 60);
    EXPECT_EQ(ui.state().pressed.get(), nullptr);
    ui.pointerUp(world, 0, at({0, 0}), kScreen);
    EXPECT_EQ(clicks, 0);
}

} // namespace
} // namespace window::testing
