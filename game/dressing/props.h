#pragma once
// City props that move or glow by themselves.
#include "platform/engine/engine.h"
#include "platform/physics/physics.h"
#include "platform/render/render.h"
#include "platform/engine/reflect.h"

namespace game {

// A wind turbine's rotor: lies at 90 degrees about x and spins about its local z.
class Windturbine : public engine::Component {
public:
    float speed = 80; // degrees per second
    float angle = 0;

    void onStart() override { angle = 0; }
    void onUpdate() override;
    static void bind(engine::TypeBuilder<Windturbine>& t) {
        t.field("speed", &Windturbine::speed).field("angle", &Windturbine::angle);
    }
};

// Turns by a fixed amount every physics step: `rotation` is given per second of the first frame.
class ThinMobsterAutoRotate : public engine::Component {
public:
    engine::Vec3 rotation{0};

    void onStart() override { rotation *= float(world().time().deltaTime()); }
    void onFixedStep() override;
    static void bind(engine::TypeBuilder<ThinMobsterAutoRotate>& t) {
        t.field("rotation", &ThinMobsterAutoRotate::rotation);
    }

private:
    // The step's turn as a rotation, made again only when `rotation` changes.
    engine::Vec3 turnOf_{0};
    engine::Quat turn_{1, 0, 0, 0};
};

// Pulses its own material (colour and emission) from color01 to color02 and back every 2 s.
class colorChange : public engine::Component {
public:
    engine::Color color01 = engine::Color::white();
    engine::Color color02 = engine::Color::white();

    void onUpdate() override { changeColor(); }
    void changeColor();
    static void bind(engine::TypeBuilder<colorChange>& t) {
        t.field("color01", &colorChange::color01).field("color02", &colorChange::color02)
         .method("changeColor", &colorChange::changeColor);
    }

private:
    engine::Ref<engine::Renderer> renderer_;
};

// A collider in the shape of the animated mesh's pose at start; invisible when asked.
class skinnedCollider : public engine::Component {
public:
    bool invisibleCollider = true;
    std::shared_ptr<engine::Mesh> bakedMesh;
    engine::Ref<engine::SkinnedMeshRenderer> skinnedMeshRenderer;

    void onStart() override;
    static void bind(engine::TypeBuilder<skinnedCollider>& t) {
        t.field("invisibleCollider", &skinnedCollider::invisibleCollider).field("bakedMesh", &skinnedCollider::bakedMesh)
         .field("skinnedMeshRenderer", &skinnedCollider::skinnedMeshRenderer);
    }
};

// A lamp that goes out while something is inside its trigger volume (a car under a roof).
class Fakeshadowing : public engine::Component {
public:
    engine::Ref<engine::Light> lightObj;

    void onTriggerEnter(engine::Collider&) override {
        if (lightObj) lightObj->setEnabled(false);
    }
    // The first body to leave switches it on again: bodies are not counted.
    void onTriggerExit(engine::Collider&) override {
        if (lightObj) lightObj->setEnabled(true);
    }
    static void bind(engine::TypeBuilder<Fakeshadowing>& t) { t.field("lightObj", &Fakeshadowing::lightObj); }
};

} // namespace game
