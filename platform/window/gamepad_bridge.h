#pragma once
// Game controllers (SDL's mapping of any gamepad onto one standard layout) driving the same
// keys and axes as the keyboard: the left stick steers, the triggers are throttle and brake,
// the right stick gives the camera's axes, buttons stand for the keys of the handbrake, the
// nitrous and the car's toggles. Controllers may come and go while the game runs; several at
// once add up.
#include <SDL.h>

#include <array>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace window {

class GamepadBridge {
public:
    GamepadBridge();
    ~GamepadBridge();
    GamepadBridge(const GamepadBridge&) = delete;
    GamepadBridge& operator=(const GamepadBridge&) = delete;

    struct ButtonKey {
        SDL_GameControllerButton button;
        const char* key;
    };
    // Which key each button stands for.
    static constexpr std::array<ButtonKey, 11> kButtonKeys{{
        {SDL_CONTROLLER_BUTTON_A, "space"},             // handbrake
        {SDL_CONTROLLER_BUTTON_B, "left shift"},        // nitrous
        {SDL_CONTROLLER_BUTTON_X, "h"},                 // headlights
        {SDL_CONTROLLER_BUTTON_Y, "p"},                 // flasher and engine sound
        {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, "q"},      // left blinkers
        {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, "e"},     // right blinkers
        {SDL_CONTROLLER_BUTTON_DPAD_DOWN, "t"},         // both blinkers
        {SDL_CONTROLLER_BUTTON_DPAD_UP, "f"},           // fog lights
        {SDL_CONTROLLER_BUTTON_DPAD_LEFT, "o"},         // open the door
        {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, "c"},        // close the door
        {SDL_CONTROLLER_BUTTON_RIGHTSTICK, "r"},        // the garage camera's slow turning
    }};
    // Stick travel ignored around the centre, where worn sticks rest.
    static constexpr float kDeadZone = 0.15f;

    // Opens an added controller, closes a removed one. True when `e` was such an event.
    bool handle(const SDL_Event& e);

    struct Reading {
        float steer = 0;    // "Horizontal"
        float throttle = 0; // "Vertical": right trigger minus left trigger
        float lookX = 0, lookY = 0;
        std::vector<std::pair<std::string, bool>> keyChanges; // pressed (true) or let go since the last reading
    };
    // The controllers' state now, summed over all of them.
    Reading read();
    // Whether a controller holds `key` down.
    bool holds(const std::string& key) const;
    // Forgets every press: the next reading reports them again as new.
    std::vector<std::string> releaseAll();
    size_t connected() const { return pads_.size(); }

private:
    std::map<SDL_JoystickID, SDL_GameController*> pads_;
    std::array<bool, kButtonKeys.size()> held_{};
};

} // namespace window
