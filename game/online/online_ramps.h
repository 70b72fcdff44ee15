#pragma once
// Ramps in the room: RampCreateGame rides switched off on every networked car and is switched
// on for the own car only; its button ("Ramp_Creator") drops a networked "Ramp_Tavik" ahead of
// the car when the way is clear, then rests 6 s. DestroyRamp lets the ramp's creator take it
// away for everybody after its lifetime.
#include "platform/engine/engine.h"
#include "platform/ui/ui.h"

namespace game {

class RampCreateGame : public engine::Component {
public:
    engine::Ref<engine::SceneObject> spawnposcube;
    float RaycastMesafe = 0;
    engine::Ref<engine::Button> rampcreator;
    int resetindex = 0;

    void onStart() override;
    void CreateRampScene();
    void RampIndexClear();
    static void bind(engine::TypeBuilder<RampCreateGame>& t);

private:
    bool mine() const;
};

class DestroyRamp : public engine::Component {
public:
    float destroytime = 10;

    void onStart() override { invoke("DestroyObjecs", destroytime); }
    void DestroyObjecs();
    static void bind(engine::TypeBuilder<DestroyRamp>& t);
};

} // namespace game
