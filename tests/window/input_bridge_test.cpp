// SDL's events as the game's input: key names, the mouse as buttons, axes and one touch,
// fingers as touches numbered like a phone's, and presses reaching the UI.
#include "platform/window/input_bridge.h"
#include "tests/window/window_world.h"

namespace window::testing {
namespace {

using engine::Vec2;

// Events are built by hand and given straight to the bridge by send(), without SDL's queue. The UI
// reacts during send(), while keys, axes and touches are read from the world's input after
// frame(). Everything sent between two frames therefore counts as one frame's input. Mouse events
// are in window points and fingers in fractions of the window, both from the top left; the game
// reads pixels from the bottom left.
struct Bridge : WindowWorld, ::testing::Test {
    InputBridge bridge;
    ui_input::UiInteraction ui;
    // A window of 640 x 360 points drawn at twice the pixels, as on a high-density screen.
    ScreenGeometry screen{{640, 360}, {1280, 720}};

    void send(SDL_Event e) { bridge.handle(e, world, ui, screen); }
    static SDL_Event key(Uint32 type, SDL_Keycode k) {
        SDL_Event e{};
        e.type = type;
        e.key.keysym.sym = k;
        return e;
    }
    // The zeroed event leaves `which` at 0, so it counts as a real mouse and not as SDL's copy of
    // a finger.
    static SDL_Event mouseButton(Uint32 type, int x, int y, Uint8 button = SDL_BUTTON_LEFT) {
        SDL_Event e{};
        e.type = type;
        e.button.button = button;
        e.button.x = x;
        e.button.y = y;
        return e;
    }
    static SDL_Event motion(int x, int y, int dx, int dy) {
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.x = x;
        e.motion.y = y;
        e.motion.xrel = dx;
        e.motion.yrel = dy;
        return e;
    }
    // x and y run from 0 to 1 across the window, y downwards, as SDL reports fingers.
    static SDL_Event finger(Uint32 type, SDL_FingerID id, float x, float y) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.fingerId = id;
        e.tfinger.x = x;
        e.tfinger.y = y;
        return e;
    }
    void frame() {
        bridge.beforeFrame(world);
        world.frame(1.0 / 60);
    }
};

TEST_F(Bridge, KeysGoByTheNamesTheScriptsAskFor) {
    struct Case {
        SDL_Keycode key;
        const char* name;
    };
    for (Case c : {Case{SDLK_w, "w"}, Case{SDLK_SPACE, "space"}, Case{SDLK_LSHIFT, "left shift"}, Case{SDLK_LEFT, "left"},
                   Case{SDLK_r, "r"}, Case{SDLK_ESCAPE, "escape"}, Case{SDLK_KP_1, "[1]"}, Case{SDLK_RETURN, "return"}})
        EXPECT_EQ(InputBridge::keyName(c.key), c.name);

    send(key(SDL_KEYDOWN, SDLK_w));
    frame();
    EXPECT_TRUE(world.input().getKeyDown("w"));
    EXPECT_FLOAT_EQ(world.input().getAxis("Vertical"), 1);
    // SDL sends further key-down events while a key is held and marks them with a non-zero repeat.
    SDL_Event repeat = key(SDL_KEYDOWN, SDLK_w);
    repeat.key.repeat = 1;
    send(repeat);
    frame();
    EXPECT_FALSE(world.input().getKeyDown("w")) << "a held key's repeats are not new presses";
    EXPECT_TRUE(world.input().getKey("w"));

    // Losing the window lets go of what was held, so the car does not drive on by itself.
    SDL_Event focus{};
    focus.type = SDL_WINDOWEVENT;
    focus.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    send(focus);
    frame();
    EXPECT_FALSE(world.input().getKey("w"));
    // The release is reported like one from the keyboard, so scripts that wait for a key to come
    // up see it.
    EXPECT_TRUE(world.input().getKeyUp("w"));
}

TEST_F(Bridge, TheMouseIsButtonsAxesAndOneTouchInPixelsFromTheBottomLeft) {
    send(motion(100, 60, 5, -2));
    send(mouseButton(SDL_MOUSEBUTTONDOWN, 100, 60));
    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    // Only the fractional wheel field is set; the whole-number y stays 0.
    wheel.wheel.preciseY = 1;
    send(wheel);
    frame();
    // A reference to the live input, so the checks further down see each later frame through it.
    const engine::Input& in = world.input();
    // Point (100, 60) is pixel (200, 120) from the top left, and 720 - 120 = 600 from the bottom.
    EXPECT_EQ(in.mousePosition(), Vec2(200, 600));
    EXPECT_TRUE(in.getMouseButtonDown(0));
    EXPECT_FLOAT_EQ(in.getAxis("Mouse X"), 10 * InputBridge::kMouseAxisPerPixel) << "5 points are 10 pixels";
    EXPECT_FLOAT_EQ(in.getAxis("Mouse Y"), 4 * InputBridge::kMouseAxisPerPixel) << "up is positive";
    EXPECT_FLOAT_EQ(in.getAxis("Mouse ScrollWheel"), InputBridge::kScrollAxisPerNotch);
    EXPECT_FLOAT_EQ(in.scrollDelta(), 1);
    ASSERT_EQ(in.touchCount(), 1);
    EXPECT_EQ(in.touch(0).position, Vec2(200, 600));
    EXPECT_EQ(in.touch(0).phase, engine::TouchPhase::Began);

    send(motion(110, 60, 10, 0));
    frame();
    EXPECT_EQ(in.touch(0).deltaPosition, Vec2(20, 0)) << "dragging with the button held moves the touch";
    // Nothing was sent for this frame, so the movement of the last one must not linger.
    frame();
    EXPECT_FLOAT_EQ(in.getAxis("Mouse X"), 0) << "a resting mouse reads 0";
    EXPECT_EQ(in.touch(0).phase, engine::TouchPhase::Stationary);

    // Left up and right down fall in the same frame: the touch ends, and the right button must not
    // keep it alive or begin another.
    send(mouseButton(SDL_MOUSEBUTTONUP, 110, 60));
    send(mouseButton(SDL_MOUSEBUTTONDOWN, 110, 60, SDL_BUTTON_RIGHT));
    frame();
    EXPECT_EQ(in.touch(0).phase, engine::TouchPhase::Ended);
    EXPECT_TRUE(in.getMouseButtonDown(1)) << "the right button is button 1, and no touch";
    // An ended touch stays readable for one frame, so that scripts can see it end, and is gone in
    // the next.
    frame();
    EXPECT_EQ(in.touchCount(), 0);

    // A script's axis is left alone while the mouse rests.
    world.input().setAxis("Mouse X", 0.5f);
    // A bridge that wrote 0 in every resting frame would wipe out the 0.5 here.
    frame();
    EXPECT_FLOAT_EQ(in.getAxis("Mouse X"), 0.5f);
}

TEST_F(Bridge, FingersTakeTheLowestFreeNumberAndSDLsMouseCopiesOfThemAreIgnored) {
    send(finger(SDL_FINGERDOWN, 77, 0.25f, 0.5f));
    send(finger(SDL_FINGERDOWN, 78, 0.75f, 0.5f));
    frame();
    const engine::Input& in = world.input();
    ASSERT_EQ(in.touchCount(), 2);
    EXPECT_EQ(in.touch(0).id, 0);
    // A quarter of 1280 is 320, and half of 720 is 360 from either edge.
    EXPECT_EQ(in.touch(0).position, Vec2(320, 360));
    EXPECT_EQ(in.touch(1).id, 1);

    SDL_Event copy = mouseButton(SDL_MOUSEBUTTONDOWN, 160, 180);
    // SDL can also report a finger as a mouse and marks such events with this id. Taking them too
    // would count one finger twice.
    copy.button.which = SDL_TOUCH_MOUSEID;
    send(copy);
    send(finger(SDL_FINGERUP, 77, 0.25f, 0.5f));
    frame();
    EXPECT_FALSE(in.getMouseButtonDown(0));
    // The lifted finger is still listed as ended in the frame before; this one drops it and leaves
    // finger 78 alone.
    frame();
    ASSERT_EQ(in.touchCount(), 1);
    send(finger(SDL_FINGERDOWN, 79, 0.5f, 0.1f));
    frame();
    // Index and number differ here: finger 78 now comes first in the list and keeps number 1,
    // while the new finger is second and takes number 0.
    EXPECT_EQ(in.touch(1).id, 0) << "the first finger's number is free again";
    // 0.1 from the top is 0.9 from the bottom, and 0.9 x 720 = 648.
    EXPECT_EQ(in.touch(1).position, Vec2(640, 648));
}

TEST_F(Bridge, ATapOnAButtonClicksItAndReachesTheScriptsAsATouch) {
    engine::SceneObject& root = canvas();
    // The button lies at the canvas's centre, where a finger at (0.5, 0.5) lands.
    auto& button = widget<engine::Button>("Gas", root, {0, 0}, {100, 100});
    int clicks = 0;
    button.onClick.addListener([&](const engine::Json&) { ++clicks; });
    send(finger(SDL_FINGERDOWN, 5, 0.5f, 0.5f));
    frame();
    EXPECT_EQ(world.input().touchCount(), 1);
    send(finger(SDL_FINGERUP, 5, 0.5f, 0.5f));
    // No frame has run since the release: the click comes from within send().
    EXPECT_EQ(clicks, 1);

    // Typing reaches the text input being edited; Backspace and Return edit it.
    auto& name = widget<engine::InputField>("Name", root, {0, 200}, {300, 40});
    // 200 units above the centre is pixel 360 + 200 x 1.6 = 680 from the bottom: 20 points from the top.
    send(mouseButton(SDL_MOUSEBUTTONDOWN, 320, 20));
    send(mouseButton(SDL_MOUSEBUTTONUP, 320, 20));
    ASSERT_TRUE(ui.editingText());
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    // The last letter takes two bytes in UTF-8. Backspace has to remove both, or the name would
    // end in half a character.
    std::snprintf(text.text.text, sizeof text.text.text, "%s", "Aliş");
    send(text);
    send(key(SDL_KEYDOWN, SDLK_BACKSPACE));
    EXPECT_EQ(name.text(), "Ali");
    send(key(SDL_KEYDOWN, SDLK_RETURN));
    EXPECT_FALSE(ui.editingText());
}

} // namespace
} // namespace window::testing
