/*
 * Turns any number of game controllers into one set of axes and key changes. Device events keep
 * the map of open controllers up to date, while stick and button state is polled from SDL at each
 * reading. The buttons seen at the last reading are kept, and both the reported changes and the
 * queries about held keys rest on them.
 */
#include "platform/window/gamepad_bridge.h"

#include <algorithm>
#include <cmath>

namespace window {

namespace {
// Half tilt, 0.5, gives (0.5 - 0.15) / 0.85, about 0.41, so the value grows from 0 at the dead
// zone's edge without a jump. The cap at 1 is needed because SDL's range reaches -32768.
float stick(SDL_GameController* pad, SDL_GameControllerAxis axis) {
    const float v = float(SDL_GameControllerGetAxis(pad, axis)) / 32767.0f;
    const float a = std::abs(v);
    if (a <= GamepadBridge::kDeadZone) return 0;
    // Rescaled so the value still reaches 1 at full tilt.
    return std::copysign(std::min(1.0f, (a - GamepadBridge::kDeadZone) / (1 - GamepadBridge::kDeadZone)), v);
}
float trigger(SDL_GameController* pad, SDL_GameControllerAxis axis) {
    return std::clamp(float(SDL_GameControllerGetAxis(pad, axis)) / 32767.0f, 0.0f, 1.0f);
}
} // namespace

GamepadBridge::GamepadBridge() {
    // Controllers already plugged in arrive as added-device events once the subsystem is up.
    SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);
}

// Controllers must be closed while their subsystem is still up.
GamepadBridge::~GamepadBridge() {
    for (auto& [id, pad] : pads_) SDL_GameControllerClose(pad);
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

bool GamepadBridge::handle(const SDL_Event& e) {
    if (e.type == SDL_CONTROLLERDEVICEADDED) {
        // For an added device `which` is a device index, for a removed one an instance id; the map
        // is keyed by the instance id so that removal finds it.
        if (SDL_GameController* pad = SDL_GameControllerOpen(e.cdevice.which)) {
            const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad));
            if (!pads_.emplace(id, pad).second) SDL_GameControllerClose(pad); // SDL reports some twice
        }
        return true;
    }
    if (e.type == SDL_CONTROLLERDEVICEREMOVED) {
        if (auto it = pads_.find(e.cdevice.which); it != pads_.end()) {
            SDL_GameControllerClose(it->second);
            pads_.erase(it);
        }
        return true;
    }
    // Other controller events are only claimed here; read() polls the state itself.
    return e.type >= SDL_CONTROLLERAXISMOTION && e.type <= SDL_CONTROLLERSENSORUPDATE;
}

// Two sticks at 0.7 sum to 1.4 and are clamped to 1. A key counts as down while at least one
// controller holds it, and a controller unplugged with a button down yields a release at the next
// reading. Each change is reported once, as held_ is then overwritten.
GamepadBridge::Reading GamepadBridge::read() {
    Reading r;
    std::array<bool, kButtonKeys.size()> now{};
    for (auto& [id, pad] : pads_) {
        r.steer += stick(pad, SDL_CONTROLLER_AXIS_LEFTX);
        r.throttle += trigger(pad, SDL_CONTROLLER_AXIS_TRIGGERRIGHT) - trigger(pad, SDL_CONTROLLER_AXIS_TRIGGERLEFT);
        r.lookX += stick(pad, SDL_CONTROLLER_AXIS_RIGHTX);
        r.lookY -= stick(pad, SDL_CONTROLLER_AXIS_RIGHTY); // SDL's y grows downwards
        for (size_t b = 0; b < kButtonKeys.size(); ++b) now[b] = now[b] || SDL_GameControllerGetButton(pad, kButtonKeys[b].button);
    }
    r.steer = std::clamp(r.steer, -1.f, 1.f);
    r.throttle = std::clamp(r.throttle, -1.f, 1.f);
    for (size_t b = 0; b < kButtonKeys.size(); ++b)
        if (now[b] != held_[b]) r.keyChanges.emplace_back(kButtonKeys[b].key, now[b]);
    held_ = now;
    return r;
}

bool GamepadBridge::holds(const std::string& key) const {
    for (size_t b = 0; b < kButtonKeys.size(); ++b)
        if (held_[b] && key == kButtonKeys[b].key) return true;
    return false;
}

// Returns the keys that were down so the caller can let them go.
std::vector<std::string> GamepadBridge::releaseAll() {
    std::vector<std::string> out;
    for (size_t b = 0; b < kButtonKeys.size(); ++b)
        if (held_[b]) out.emplace_back(kButtonKeys[b].key);
    held_.fill(false);
    return out;
}

} // namespace window
