#pragma once
// Input state: keys, named axes, mouse, touches and the accelerometer. Everything is injectable,
// so the window, the automation driver and tests drive the game the same way.
#include "platform/engine/math.h"

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace engine {

// "Mouse X" and "Mouse Y" are the mouse's movement in pixels times this, as desktop games scale
// them; "Mouse ScrollWheel" is this much a wheel notch.
inline constexpr float kMouseAxisPerPixel = 0.1f;
inline constexpr float kScrollAxisPerNotch = 0.1f;

enum class TouchPhase { Began, Moved, Stationary, Ended };

struct Touch {
    int id = 0;
    Vec2 position{0};      // pixels, origin bottom-left
    Vec2 deltaPosition{0}; // movement since the last frame
    TouchPhase phase = TouchPhase::Began;
};

// Sees every injection as it happens, in order: a replay recorder keeps them to play them back.
class InputObserver {
public:
    virtual ~InputObserver() = default;
    virtual void key(std::string_view name, bool down) = 0;
    virtual void axis(std::string_view name, float value) = 0;
    virtual void mouseButton(int button, bool down) = 0;
    virtual void mousePosition(Vec2 p) = 0;
    virtual void scroll(float dy) = 0;
    virtual void touchDown(int id, Vec2 p) = 0;
    virtual void touchMove(int id, Vec2 p) = 0;
    virtual void touchUp(int id) = 0;
    virtual void acceleration(Vec3 a) = 0;
    virtual void releaseAll() = 0;
};

class Input {
public:
    void setObserver(InputObserver* o) { observer_ = o; }

    // ---- injection (between frames)
    void setKey(std::string_view name, bool down);
    // An injected axis value adds to what the axis keys give; the sum is clamped to [-1, 1],
    // except for the mouse's axes, which measure movement (kMouseAxisPerPixel) and are unbounded.
    void setAxis(std::string_view name, float value);
    void setMouseButton(int button, bool down);
    void setMousePosition(Vec2 p) {
        if (observer_ && p != mousePosition_) observer_->mousePosition(p);
        mousePosition_ = p;
    }
    void addScroll(float dy) {
        if (observer_) observer_->scroll(dy);
        pendingScroll_ += dy;
    }
    void touchDown(int id, Vec2 position);
    void touchMove(int id, Vec2 position);
    void touchUp(int id);
    void setAcceleration(Vec3 a) {
        if (observer_ && a != acceleration_) observer_->acceleration(a);
        acceleration_ = a;
    }
    void releaseAll();

    // ---- queries (during a frame)
    bool getKey(std::string_view name) const;
    bool getKeyDown(std::string_view name) const;
    bool getKeyUp(std::string_view name) const;
    // Whether any key went up this frame: scripts that wait for one key's release check this
    // first, as most frames release none.
    bool anyKeyUp() const { return anyKeyUp_; }
    // "Horizontal" (a/d, left/right), "Vertical" (w/s, up/down), "Jump" (space) and any injected axis.
    float getAxis(std::string_view name) const;
    bool getMouseButton(int b) const;
    bool getMouseButtonDown(int b) const;
    bool getMouseButtonUp(int b) const;
    Vec2 mousePosition() const { return mousePosition_; }
    float scrollDelta() const { return scroll_; }
    int touchCount() const { return int(touches_.size()); }
    const Touch& touch(int i) const { return touches_.at(size_t(i)); }
    const std::vector<Touch>& touches() const { return touches_; }
    Vec3 acceleration() const { return acceleration_; }

    // Called by the world at the start of each frame: latches this frame's presses and releases.
    void beginFrame();

private:
    struct Button {
        bool held = false;
        bool pressedPending = false, releasedPending = false;
        bool down = false, up = false; // this frame
    };
    Button& button(std::string_view name);
    const Button* findButton(std::string_view name) const;
    std::unordered_map<std::string, Button> keys_;
    bool anyKeyUp_ = false;
    std::unordered_map<std::string, float> axes_;
    Button mouse_[3];
    Vec2 mousePosition_{0};
    float pendingScroll_ = 0, scroll_ = 0;
    struct RawTouch { int id; Vec2 position; Vec2 lastPosition; bool began; bool ended; };
    std::vector<RawTouch> raw_;
    std::vector<Touch> touches_;
    Vec3 acceleration_{0, -1, 0};
    InputObserver* observer_ = nullptr;
};

} // namespace engine
