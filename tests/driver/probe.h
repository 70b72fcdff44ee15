/*
 * Gives driver scripts a component to read, set and call. Its fields cover plain values, vectors,
 * lists, object references and assets, and its methods change those fields or pass the call on to
 * the world's scene loading, log and services. Each frame the update hook copies the current input
 * into fields, so a script can send a key or touch, run a frame and read back what the game saw.
 * The bind function is what makes the members reachable by name.
 */
#pragma once
// A stand-in game script with a field of every kind the driver reads and writes, methods of
// every parameter kind it parses, and hooks that record the input it sees.
#include "platform/engine/engine.h"
#include "platform/engine/binding.h"
#include "platform/engine/reflect.h"

#include <stdexcept>
#include <string>
#include <vector>

namespace driver::testing {

struct Probe : engine::Component {
    int count = 0;
    float speed = 1.5f;
    std::string label = "start";
    bool flag = false;
    engine::Vec3 offset{1, 2, 3};
    engine::Color tint{0, 0.5f, 1, 1};
    engine::Ref<engine::SceneObject> panel;
    engine::Ref<Probe> partner;
    std::vector<int> numbers{10, 20, 30};
    std::vector<engine::Ref<engine::SceneObject>> items;
    std::shared_ptr<engine::Material> paint;
    std::shared_ptr<engine::Texture> picture;

    // What the hooks saw, frame by frame.
    int keyDowns = 0;
    float lastAxis = 0;
    int touchCount = 0;
    engine::Vec2 firstTouch{0};

    void Add(int n) { count += n; }
    void Rename(std::string s) { label = std::move(s); }
    void SetSpeed(float s) { speed = s; }
    void SetFlag(bool b) { flag = b; }
    // A null reference is a valid argument and leaves its mark in label; otherwise the object is
    // switched on.
    void Show(engine::Ref<engine::SceneObject> o) {
        if (!o) { label = "none"; return; }
        o->setActive(true);
    }
    void Paint(std::shared_ptr<engine::Material> m) { paint = std::move(m); }
    void Move(engine::Vec3 v) { offset = v; }
    int Twice(int n) { return 2 * n; }
    // The driver must catch this and put the exception's text into its error line.
    void Fail() { throw std::runtime_error("the engine stalled"); }
    // Only requests the change: the scene is replaced at the end of the frame, not inside this
    // call.
    void GoTo(std::string scene) { world().loadScene(std::move(scene)); }
    void Say(std::string line) { world().log().write(std::move(line)); }
    void Browse(std::string url) { world().services().openUrl(url); }
    void Buzz() { world().services().vibrate(); }

    void onUpdate() override {
        engine::Input& in = world().input();
        // Adds up over frames, while the axis and touch count below are overwritten on each one.
        if (in.getKeyDown("space")) ++keyDowns;
        lastAxis = in.getAxis("Horizontal");
        touchCount = in.touchCount();
        // Guarded because touch 0 exists only while a finger is down. After it lifts, the field
        // keeps the last position seen.
        if (touchCount > 0) firstTouch = in.touch(0).position;
    }

    // The order matters as well as the names: error messages list fields and methods in the order
    // they are bound here, and the tests expect "count, speed" and "Add" to come first.
    static void bind(engine::TypeBuilder<Probe>& t) {
        t.field("count", &Probe::count)
            .field("speed", &Probe::speed)
            .field("label", &Probe::label)
            .field("flag", &Probe::flag)
            .field("offset", &Probe::offset)
            .field("tint", &Probe::tint)
            .field("panel", &Probe::panel)
            .field("partner", &Probe::partner)
            .field("numbers", &Probe::numbers)
            .field("items", &Probe::items)
            .field("paint", &Probe::paint)
            .field("picture", &Probe::picture)
            .field("keyDowns", &Probe::keyDowns)
            .field("lastAxis", &Probe::lastAxis)
            .field("touchCount", &Probe::touchCount)
            .field("firstTouch", &Probe::firstTouch)
            .method("Add", &Probe::Add)
            .method("Rename", &Probe::Rename)
            .method("SetSpeed", &Probe::SetSpeed)
            .method("SetFlag", &Probe::SetFlag)
            .method("Show", &Probe::Show)
            .method("Paint", &Probe::Paint)
            .method("Move", &Probe::Move)
            .method("Twice", &Probe::Twice)
            .method("Fail", &Probe::Fail)
            .method("GoTo", &Probe::GoTo)
            .method("Say", &Probe::Say)
            .method("Browse", &Probe::Browse)
            .method("Buzz", &Probe::Buzz);
    }
};

} // namespace driver::testing
