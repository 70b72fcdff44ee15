// Game controllers drive the keyboard's keys and axes, and may be plugged in and out while the
// game runs. SDL's virtual controller stands in for a real one.
#include "platform/window/input_bridge.h"
#include "tests/window/window_world.h"

namespace window::testing {
namespace {

// Each test sets the virtual controls and then calls frame(), which empties SDL's queue into the
// bridge, lets the bridge bring the world's input up to date and steps the world by a sixtieth of
// a second. What the scripts would read is checked after that. plugIn() comes first, as button()
// and axis() need the open stick.
struct Gamepad : WindowWorld, ::testing::Test {
    InputBridge bridge;
    ui_input::UiInteraction ui;
    ScreenGeometry screen{{1280, 720}, {1280, 720}};
    int device = -1;
    SDL_Joystick* stick = nullptr;

    // Setting a virtual control only stores its state. SDL turns the change into an event when it
    // next updates its joysticks, which polling does.
    void pump() {
        SDL_Event e;
        while (SDL_PollEvent(&e)) bridge.handle(e, world, ui, screen);
    }
    void frame() {
        pump();
        bridge.beforeFrame(world);
        world.frame(1.0 / 60);
    }
    void plugIn() {
        device = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX, SDL_CONTROLLER_BUTTON_MAX, 0);
        ASSERT_GE(device, 0) << SDL_GetError();
        stick = SDL_JoystickOpen(device); // the test's own handle, to move the virtual controls
        pump();
    }
    void unplug() {
        SDL_JoystickClose(stick);
        SDL_JoystickDetachVirtual(device);
        // Marks the controller as gone, so the destructor does not close and detach it a second
        // time.
        stick = nullptr;
        pump();
    }
    void button(SDL_GameControllerButton b, bool down) { SDL_JoystickSetVirtualButton(stick, b, down); }
    void axis(SDL_GameControllerAxis a, int value) { SDL_JoystickSetVirtualAxis(stick, a, Sint16(value)); }
    // A test that stops at a failed ASSERT still detaches its virtual controller, which would
    // otherwise remain plugged in for the next test in the process.
    ~Gamepad() override {
        if (stick) unplug();
    }
};

TEST_F(Gamepad, SticksAndTriggersDriveTheAxes) {
    plugIn();
    // A failed ASSERT inside plugIn() returns from plugIn() only, so the count is asserted here to
    // stop the test itself.
    ASSERT_EQ(bridge.gamepads(), 1u);
    axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, -32768); // a virtual trigger rests at its low end
    axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
    axis(SDL_CONTROLLER_AXIS_LEFTX, -32767);
    frame();
    EXPECT_FLOAT_EQ(world.input().getAxis("Vertical"), 1);
    EXPECT_FLOAT_EQ(world.input().getAxis("Horizontal"), -1);

    axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, -32768);
    axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, 32767);
    // 3000 of 32767 is about 9% of the stick's travel, and it has to read as exactly 0.
    axis(SDL_CONTROLLER_AXIS_LEFTX, 3000); // inside the dead zone
    frame();
    EXPECT_FLOAT_EQ(world.input().getAxis("Vertical"), -1) << "the left trigger brakes and reverses";
    EXPECT_FLOAT_EQ(world.input().getAxis("Horizontal"), 0);

    // The right trigger went back to its low end in the step before, so now both rest and neither
    // pulls on Vertical.
    axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, -32768);
    axis(SDL_CONTROLLER_AXIS_RIGHTX, 32767);
    frame();
    EXPECT_FLOAT_EQ(world.input().getAxis("Vertical"), 0) << "at rest again";
    EXPECT_GT(world.input().getAxis("Mouse X"), 0) << "the right stick is the camera's";
}

TEST_F(Gamepad, ButtonsPressAndReleaseTheirKeys) {
    plugIn();
    // Going through the bridge's own table covers a newly added button without a change here.
    // Press and release need a frame each: SDL compares states when polled, so both at once would
    // leave no event.
    for (const auto& [b, key] : GamepadBridge::kButtonKeys) {
        SCOPED_TRACE(key);
        button(b, true);
        frame();
        EXPECT_TRUE(world.input().getKeyDown(key));
        button(b, false);
        frame();
        EXPECT_TRUE(world.input().getKeyUp(key)) << "a release, as the toggles want";
    }
}

TEST_F(Gamepad, AKeyHeldOnBothStaysDownUntilBothLetGo) {
    plugIn();
    button(SDL_CONTROLLER_BUTTON_A, true);
    SDL_Event down{};
    down.type = SDL_KEYDOWN;
    down.key.keysym.sym = SDLK_SPACE;
    // The key goes straight to the bridge, while the button arrives through SDL's queue in
    // frame(). Both hold "space" by the end of that frame.
    bridge.handle(down, world, ui, screen);
    frame();
    button(SDL_CONTROLLER_BUTTON_A, false);
    frame();
    EXPECT_TRUE(world.input().getKey("space")) << "the keyboard still holds it";
    SDL_Event up = down;
    up.type = SDL_KEYUP;
    bridge.handle(up, world, ui, screen);
    frame();
    EXPECT_FALSE(world.input().getKey("space"));
}

TEST_F(Gamepad, UnpluggingLetsGoOfWhatItHeld) {
    plugIn();
    button(SDL_CONTROLLER_BUTTON_B, true);
    axis(SDL_CONTROLLER_AXIS_LEFTX, 32767);
    frame();
    ASSERT_TRUE(world.input().getKey("left shift"));
    // unplug() pumps the removal event itself, so the count has dropped before the next frame. The
    // key and the axis are read after that frame.
    unplug();
    EXPECT_EQ(bridge.gamepads(), 0u);
    frame();
    EXPECT_FALSE(world.input().getKey("left shift"));
    EXPECT_FLOAT_EQ(world.input().getAxis("Horizontal"), 0) << "the car does not steer on by itself";

    plugIn();
    EXPECT_EQ(bridge.gamepads(), 1u) << "plugged in again";
}

} // namespace
} // namespace window::testing
