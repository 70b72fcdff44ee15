/*
 * Turns input injected between frames into per-frame state. Injection calls tell the observer,
 * then change the held state and note edges as pending; beginFrame moves those edges into the down
 * and up flags that the queries read, and rebuilds the touch list from the raw touches. A press
 * therefore shows in getKey at once, but in getKeyDown only after the next beginFrame.
 */
#include "platform/engine/input.h"

#include <algorithm>

namespace engine {

Input::Button& Input::button(std::string_view name) {
    auto it = keys_.find(std::string(name));
    if (it == keys_.end()) it = keys_.emplace(std::string(name), Button{}).first;
    return it->second;
}

const Input::Button* Input::findButton(std::string_view name) const {
    auto it = keys_.find(std::string(name));
    return it == keys_.end() ? nullptr : &it->second;
}

// Edges are only added here, so a tap that goes down and up between two frames leaves both pending
// flags set while `held` is false. Repeating the same state adds no edge.
static void press(bool& held, bool& pressed, bool& released, bool down) {
    if (down && !held) pressed = true;
    if (!down && held) released = true;
    held = down;
}

void Input::setKey(std::string_view name, bool down) {
    if (observer_) observer_->key(name, down);
    Button& b = button(name);
    press(b.held, b.pressedPending, b.releasedPending, down);
}

void Input::setAxis(std::string_view name, float value) {
    if (observer_) observer_->axis(name, value);
    axes_[std::string(name)] = value;
}

void Input::setMouseButton(int i, bool down) {
    // Tested before the observer is told, so an ignored button is not reported to it either.
    if (i < 0 || i > 2) return;
    if (observer_) observer_->mouseButton(i, down);
    press(mouse_[i].held, mouse_[i].pressedPending, mouse_[i].releasedPending, down);
}

void Input::touchDown(int id, Vec2 p) {
    if (observer_) observer_->touchDown(id, p);
    // A second down for a live touch just moves it; an ended entry with the same id is passed
    // over, so the new touch gets its own entry.
    for (auto& t : raw_)
        if (t.id == id && !t.ended) { t.position = p; return; }
    raw_.push_back({id, p, p, true, false});
}

void Input::touchMove(int id, Vec2 p) {
    if (observer_) observer_->touchMove(id, p);
    for (auto& t : raw_)
        if (t.id == id && !t.ended) t.position = p;
}

void Input::touchUp(int id) {
    if (observer_) observer_->touchUp(id);
    for (auto& t : raw_)
        if (t.id == id) t.ended = true;
}

void Input::releaseAll() {
    if (observer_) observer_->releaseAll();
    // Going through press gives held keys an up edge at the next beginFrame; keys already up get
    // none.
    for (auto& [n, b] : keys_) press(b.held, b.pressedPending, b.releasedPending, false);
    for (auto& m : mouse_) press(m.held, m.pressedPending, m.releasedPending, false);
    axes_.clear();
    for (auto& t : raw_) t.ended = true;
}

void Input::beginFrame() {
    auto latch = [](Button& b) {
        b.down = b.pressedPending;
        b.up = b.releasedPending;
        b.pressedPending = b.releasedPending = false;
    };
    anyKeyUp_ = false;
    for (auto& [n, b] : keys_) {
        latch(b);
        anyKeyUp_ |= b.up;
    }
    for (auto& m : mouse_) latch(m);
    scroll_ = pendingScroll_;
    pendingScroll_ = 0;

    // Touches that ended last frame are gone; this frame reports each raw touch once.
    touches_.clear();
    for (auto& t : raw_) {
        Touch out;
        out.id = t.id;
        out.position = t.position;
        // The difference from the last frame: (10, 10) to (14, 10) gives (4, 0), hence Moved.
        out.deltaPosition = t.began ? Vec2(0) : t.position - t.lastPosition;
        out.phase = t.began ? TouchPhase::Began
                  : t.ended ? TouchPhase::Ended
                  : (out.deltaPosition != Vec2(0) ? TouchPhase::Moved : TouchPhase::Stationary);
        touches_.push_back(out);
        t.lastPosition = t.position;
        t.began = false;
    }
    // Dropped only after the loop has copied them, so this frame still lists them.
    std::erase_if(raw_, [](const RawTouch& t) { return t.ended; });
}

bool Input::getKey(std::string_view name) const { auto* b = findButton(name); return b && b->held; }
bool Input::getKeyDown(std::string_view name) const { auto* b = findButton(name); return b && b->down; }
bool Input::getKeyUp(std::string_view name) const { auto* b = findButton(name); return b && b->up; }

float Input::getAxis(std::string_view name) const {
    float v = 0;
    if (auto it = axes_.find(std::string(name)); it != axes_.end()) v = it->second;
    auto held = [&](const char* k) { return getKey(k) ? 1.0f : 0.0f; };
    // Opposite keys cancel to 0; d and right together give 2, which the clamp below cuts to 1.
    if (name == "Horizontal") v += held("d") + held("right") - held("a") - held("left");
    else if (name == "Vertical") v += held("w") + held("up") - held("s") - held("down");
    else if (name == "Jump") v += held("space");
    if (name == "Mouse X" || name == "Mouse Y" || name == "Mouse ScrollWheel") return v;
    return std::clamp(v, -1.0f, 1.0f);
}

bool Input::getMouseButton(int b) const { return b >= 0 && b < 3 && mouse_[b].held; }
bool Input::getMouseButtonDown(int b) const { return b >= 0 && b < 3 && mouse_[b].down; }
bool Input::getMouseButtonUp(int b) const { return b >= 0 && b < 3 && mouse_[b].up; }

} // namespace engine
