#pragma once
// SDL's events into the game's input: keys by their lower-case names ("w", "space", "left
// shift"), mouse buttons 0-2, the axes "Mouse X", "Mouse Y" and "Mouse ScrollWheel", touches
// from SDL's finger events and the left mouse button as one more touch, the accelerometer where
// the device has one, and text typed into the UI's text inputs. Presses and releases on the UI
// go to the widgets as well, so a tap on a HUD button both clicks it and reaches the scripts'
// touch controls, as on a phone. Game controllers drive the same keys and axes
// (GamepadBridge).
#include "platform/engine/world.h"
#include "platform/window/gamepad_bridge.h"
#include "platform/window/screen_geometry.h"
#include "platform/ui_input/ui_interaction.h"

#include <SDL.h>

#include <map>
#include <set>
#include <string>

namespace window {

class InputBridge {
public:
    InputBridge();
    ~InputBridge();
    InputBridge(const InputBridge&) = delete;
    InputBridge& operator=(const InputBridge&) = delete;

    void handle(const SDL_Event& e, engine::World& world, ui_input::UiInteraction& ui, const ScreenGeometry& screen);
    // Before each game frame: this frame's mouse movement and scrolling as axes, and the game
    // controllers' sticks, triggers and buttons.
    void beforeFrame(engine::World& world);
    // Lets go of every key, button and finger this bridge holds (focus lost, a new world).
    void releaseHeld(engine::World& world, ui_input::UiInteraction& ui, const ScreenGeometry& screen);

    // The game's name of a key: SDL's name in lower case, keypad keys as "[1]", "[+]" ...
    static std::string keyName(SDL_Keycode key);
    static constexpr float kMouseAxisPerPixel = engine::kMouseAxisPerPixel;
    static constexpr float kScrollAxisPerNotch = engine::kScrollAxisPerNotch;
    // A right stick at full tilt moves the camera axes as this many pixels of mouse a frame.
    static constexpr float kStickPixelsPerFrame = 12;
    size_t gamepads() const { return gamepad_.connected(); }

private:
    int freeTouchId() const;
    void pointerDown(engine::World& w, ui_input::UiInteraction& ui, int id, engine::Vec2 p, engine::Vec2 screen);
    void pointerMove(engine::World& w, ui_input::UiInteraction& ui, int id, engine::Vec2 p, engine::Vec2 screen);
    void pointerUp(engine::World& w, ui_input::UiInteraction& ui, int id, engine::Vec2 p, engine::Vec2 screen);
    void readGamepads(engine::World& world);

    std::set<std::string> keysHeld_;
    std::map<SDL_FingerID, int> fingers_; // SDL finger -> the game's touch id
    int mouseTouch_ = -1;                 // the touch the left button holds, or -1
    engine::Vec2 mouseMotion_{0};
    float scroll_ = 0;
    bool axesWritten_ = false;
    SDL_Sensor* accelerometer_ = nullptr;
    GamepadBridge gamepad_;
    engine::Vec2 look_{0};      // this frame's right stick, as mouse pixels
    bool padAxesWritten_ = false;
};

} // namespace window
