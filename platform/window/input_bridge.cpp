/*
 * Feeds SDL events into the world's input and the UI. handle takes one event at a time: the
 * gamepad bridge sees it first, and whatever it does not claim is sorted by type into keys, mouse,
 * touches or acceleration. Mouse movement and wheel turns are only summed there; beforeFrame,
 * meant to run once ahead of each game frame, adds the controller's look, writes the sums as axes
 * and clears them. Keyboard and controller may hold the same key, so each side asks about the
 * other before passing on a release. Losing focus drops everything held.
 */
#include "platform/window/input_bridge.h"

#include <algorithm>
#include <cctype>

namespace window {

using engine::Vec2;

// Stops at the first accelerometer that opens. If none does, accelerometer_ stays null and handle
// ignores sensor updates.
InputBridge::InputBridge() {
    // A phone's accelerometer tilts the car; a desktop has none and steers with the keys.
    if (SDL_InitSubSystem(SDL_INIT_SENSOR) == 0)
        for (int i = 0; i < SDL_NumSensors() && !accelerometer_; ++i)
            if (SDL_SensorGetDeviceType(i) == SDL_SENSOR_ACCEL) accelerometer_ = SDL_SensorOpen(i);
}

InputBridge::~InputBridge() {
    // Closed before its subsystem is shut down, while the handle is still valid.
    if (accelerometer_) SDL_SensorClose(accelerometer_);
    SDL_QuitSubSystem(SDL_INIT_SENSOR);
}

// "Keypad 1" becomes "keypad 1", loses its first seven characters and returns as "[1]". A key SDL
// has no name for gives an empty string, which handle drops.
std::string InputBridge::keyName(SDL_Keycode key) {
    std::string name = SDL_GetKeyName(key);
    // The unsigned char parameter matters: std::tolower is undefined for negative values, which
    // bytes of non-ASCII key names can be where char is signed.
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    if (name.starts_with("keypad ")) {
        std::string rest = name.substr(7);
        if (rest == "enter") return "enter";
        return "[" + rest + "]";
    }
    return name;
}

// With fingers on 0 and 2 and no mouse touch, this returns 1. The idle mouseTouch_ of -1 matches
// no candidate, since the count starts at 0. Callers must record the id before asking again, or
// two pointers would share it.
int InputBridge::freeTouchId() const {
    // The lowest id not in use, as phones number fingers.
    for (int id = 0;; ++id) {
        bool used = id == mouseTouch_;
        for (auto& [finger, t] : fingers_) used |= t == id;
        if (!used) return id;
    }
}

void InputBridge::pointerDown(engine::World& w, ui_input::UiInteraction& ui, int id, Vec2 p, Vec2 screen) {
    w.input().touchDown(id, p);
    ui.pointerDown(w, id, p, screen);
}

void InputBridge::pointerMove(engine::World& w, ui_input::UiInteraction& ui, int id, Vec2 p, Vec2 screen) {
    w.input().touchMove(id, p);
    ui.pointerMove(w, id, p, screen);
}

void InputBridge::pointerUp(engine::World& w, ui_input::UiInteraction& ui, int id, Vec2 p, Vec2 screen) {
    w.input().touchUp(id);
    ui.pointerUp(w, id, p, screen);
}

void InputBridge::handle(const SDL_Event& e, engine::World& world, ui_input::UiInteraction& ui, const ScreenGeometry& geometry) {
    engine::Input& input = world.input();
    const Vec2 screen = geometry.drawableSize;
    if (gamepad_.handle(e)) return;
    switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        const bool down = e.type == SDL_KEYDOWN;
        // Stands before the repeat check so that a held backspace goes on deleting. The key still
        // continues below to the game's own key state.
        if (down && ui.editingText()) {
            if (e.key.keysym.sym == SDLK_BACKSPACE) ui.backspace();
            else if (e.key.keysym.sym == SDLK_RETURN || e.key.keysym.sym == SDLK_KP_ENTER) ui.submit();
        }
        if (e.key.repeat) return;
        const std::string name = keyName(e.key.keysym.sym);
        if (name.empty()) return;
        // Recorded even when a controller holds the same key, because readGamepads and releaseHeld
        // rely on this set.
        if (down) keysHeld_.insert(name);
        else keysHeld_.erase(name);
        // A key a controller still holds stays down.
        if (down || !gamepad_.holds(name)) input.setKey(name, down);
        return;
    }
    case SDL_TEXTINPUT:
        ui.typeText(e.text.text);
        return;
    case SDL_MOUSEMOTION: {
        if (e.motion.which == SDL_TOUCH_MOUSEID) return; // SDL's copy of a finger: the finger counts
        const Vec2 p = geometry.fromWindow(float(e.motion.x), float(e.motion.y));
        const Vec2 scale = geometry.drawableSize / glm::max(geometry.windowSize, Vec2(1));
        // Scaled from window units to framebuffer pixels, with y flipped because SDL counts
        // downward. In an 800x600 window with 1600x1200 pixels, a move of (3, 4) adds (6, -8).
        // Several events in one frame add up.
        mouseMotion_ += Vec2(float(e.motion.xrel) * scale.x, -float(e.motion.yrel) * scale.y);
        input.setMousePosition(p);
        if (mouseTouch_ >= 0) pointerMove(world, ui, mouseTouch_, p, screen);
        return;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        if (e.button.which == SDL_TOUCH_MOUSEID) return;
        const bool down = e.type == SDL_MOUSEBUTTONDOWN;
        const int button = e.button.button == SDL_BUTTON_LEFT ? 0 : e.button.button == SDL_BUTTON_RIGHT ? 1
                         : e.button.button == SDL_BUTTON_MIDDLE ? 2 : -1;
        // Extra buttons, such as the side ones, have no number in the game and are dropped.
        if (button < 0) return;
        const Vec2 p = geometry.fromWindow(float(e.button.x), float(e.button.y));
        // The position goes in before the button, so a press is never paired with the previous
        // place.
        input.setMousePosition(p);
        input.setMouseButton(button, down);
        if (button != 0) return;
        if (down && mouseTouch_ < 0) {
            mouseTouch_ = freeTouchId();
            pointerDown(world, ui, mouseTouch_, p, screen);
        } else if (!down && mouseTouch_ >= 0) {
            const int id = mouseTouch_;
            // Cleared before the release is passed on, so the id already counts as free while the
            // UI reacts.
            mouseTouch_ = -1;
            pointerUp(world, ui, id, p, screen);
        }
        return;
    }
    case SDL_MOUSEWHEEL:
        scroll_ += e.wheel.preciseY;
        return;
    case SDL_FINGERDOWN: {
        // A second down for a finger already known is ignored; taking it would overwrite the id
        // and leave the first touch without its release.
        if (fingers_.count(e.tfinger.fingerId)) return;
        const int id = freeTouchId();
        fingers_[e.tfinger.fingerId] = id;
        pointerDown(world, ui, id, geometry.fromNormalized(e.tfinger.x, e.tfinger.y), screen);
        return;
    }
    case SDL_FINGERMOTION:
        if (auto it = fingers_.find(e.tfinger.fingerId); it != fingers_.end())
            pointerMove(world, ui, it->second, geometry.fromNormalized(e.tfinger.x, e.tfinger.y), screen);
        return;
    case SDL_FINGERUP:
        // A finger unknown here, for instance one dropped by releaseHeld, lifts without effect.
        // The id is copied out because erase invalidates the iterator.
        if (auto it = fingers_.find(e.tfinger.fingerId); it != fingers_.end()) {
            const int id = it->second;
            fingers_.erase(it);
            pointerUp(world, ui, id, geometry.fromNormalized(e.tfinger.x, e.tfinger.y), screen);
        }
        return;
    case SDL_SENSORUPDATE:
        // The event carries an instance id, not the device index used when opening.
        if (accelerometer_ && e.sensor.which == SDL_SensorGetInstanceID(accelerometer_))
            // SDL reports metres per second squared; the game reads multiples of gravity.
            input.setAcceleration(engine::Vec3(e.sensor.data[0], e.sensor.data[1], e.sensor.data[2]) / SDL_STANDARD_GRAVITY);
        return;
    case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) releaseHeld(world, ui, geometry);
        return;
    default:
        return;
    }
}

void InputBridge::readGamepads(engine::World& world) {
    engine::Input& input = world.input();
    const GamepadBridge::Reading pad = gamepad_.read();
    // The counterpart of the check in handle: with "w" held on both, letting go on the controller
    // leaves it down until the keyboard releases it.
    for (const auto& [key, down] : pad.keyChanges)
        if (down || !keysHeld_.count(key)) input.setKey(key, down);
    // Written while a stick or trigger is off centre and once more at rest, like the mouse axes.
    const bool driving = pad.steer != 0 || pad.throttle != 0;
    if (driving || padAxesWritten_) {
        input.setAxis("Horizontal", pad.steer);
        input.setAxis("Vertical", pad.throttle);
        padAxesWritten_ = driving;
    }
    // Assigned rather than added, so a centred stick gives zero. beforeFrame adds it to the mouse
    // movement after this call.
    look_ = Vec2(pad.lookX, pad.lookY) * kStickPixelsPerFrame;
}

void InputBridge::beforeFrame(engine::World& world) {
    engine::Input& input = world.input();
    readGamepads(world);
    mouseMotion_ += look_;
    const bool moved = mouseMotion_ != Vec2(0) || scroll_ != 0;
    // Only this bridge's own values are written, and zeros only once, so a driver script's
    // `axis "Mouse X" ...` is not overwritten while the mouse rests.
    if (moved || axesWritten_) {
        // Four pixels of mouse and a stick at half tilt (6 pixels) give 10 pixels here.
        input.setAxis("Mouse X", mouseMotion_.x * kMouseAxisPerPixel);
        input.setAxis("Mouse Y", mouseMotion_.y * kMouseAxisPerPixel);
        input.setAxis("Mouse ScrollWheel", scroll_ * kScrollAxisPerNotch);
        // After a moving frame the flag is true, so the next resting frame writes zeros and clears
        // it; later resting frames write nothing.
        axesWritten_ = moved;
    }
    if (scroll_ != 0) input.addScroll(scroll_);
    mouseMotion_ = Vec2(0);
    scroll_ = 0;
}

// Touches end in the world's input one by one, while the UI gets a single reset instead of a
// pointerUp for each. Emptying the sets and ids makes late release events for these fingers and
// the left button's touch find nothing.
void InputBridge::releaseHeld(engine::World& world, ui_input::UiInteraction& ui, const ScreenGeometry& geometry) {
    for (const std::string& k : keysHeld_) world.input().setKey(k, false);
    for (const std::string& k : gamepad_.releaseAll()) world.input().setKey(k, false);
    keysHeld_.clear();
    for (int b = 0; b < 3; ++b) world.input().setMouseButton(b, false);
    for (auto& [finger, id] : fingers_) world.input().touchUp(id);
    fingers_.clear();
    if (mouseTouch_ >= 0) world.input().touchUp(mouseTouch_);
    mouseTouch_ = -1;
    ui.reset();
    (void)geometry;
}

} // namespace window
