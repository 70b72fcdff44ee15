#pragma once
// Blinkers: a lamp mesh hidden for the first half of each second and shown for the second half,
// while the script is enabled. The switch scripts start and stop them: P the flasher, Q the left
// markers, E the right markers, T both sides (each side flipped on its own).
#include "platform/engine/engine.h"
#include "platform/render/render.h"
#include "platform/engine/reflect.h"

#include <string_view>

namespace game {

class Blinker : public engine::Component {
public:
    engine::Ref<engine::Renderer> myLight;
    float timer = 0;

    void onStart() override { myLight = getComponent<engine::Renderer>(); }
    void onUpdate() override;
    template <class T> static void bind(engine::TypeBuilder<T>& t) {
        t.field("myLight", &Blinker::myLight).field("timer", &Blinker::timer);
    }
};

class EnableLights : public Blinker {};  // the flasher
class EnableMarker : public Blinker {};  // a side's turn markers

// Flips the blinker on its object for each of its keys released this frame, in order, and
// hides the lamp each time, so a stopped blinker leaves it off.
template <class B>
class BlinkerSwitch : public engine::Component {
public:
    engine::Ref<B> myScript;
    engine::Ref<engine::Renderer> myLight;

    void onStart() override {
        myScript = getComponent<B>();
        myLight = getComponent<engine::Renderer>();
    }
    template <class T> static void bind(engine::TypeBuilder<T>& t) {
        t.field("myScript", &BlinkerSwitch::myScript).field("myLight", &BlinkerSwitch::myLight);
    }

protected:
    void flipOn(std::string_view key) {
        const engine::Input& input = world().input();
        if (!input.anyKeyUp() || !input.getKeyUp(key)) return;
        if (myScript) myScript->setEnabled(!myScript->enabled());
        if (myLight) myLight->setEnabled(false);
    }
};

class EnableScript : public BlinkerSwitch<EnableLights> {
public:
    void onUpdate() override { flipOn("p"); }
};

class EnableScriptLeft : public BlinkerSwitch<EnableMarker> {
public:
    void onUpdate() override {
        flipOn("q");
        flipOn("t");
    }
};

class EnableScriptRight : public BlinkerSwitch<EnableMarker> {
public:
    void onUpdate() override {
        flipOn("e");
        flipOn("t");
    }
};

} // namespace game
