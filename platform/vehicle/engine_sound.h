#pragma once
// EngineSound: the engine's note. Loops its source's clip while the engine runs, the pitch
// rising with the revs, and falls silent when the engine stops. By default only the car the
// player drives is heard, so the garage's idling show cars stay quiet under the menu music.
#include "platform/engine/engine.h"
#include "platform/render/audio_source.h"

namespace vehicle {

class CarController;

class EngineSound : public engine::Component {
public:
    engine::Ref<engine::AudioSource> source;
    float idlePitch = 0.6f; // at idle revs
    float maxPitch = 2.0f;  // at the rev limit
    bool onlyForPlayer = true;

    // The pitch for `rpm` between the controller's idle and maximum revs.
    float pitchFor(const CarController& car) const;

    void onStart() override;
    void onUpdate() override;
    void onDisable() override;
    static void bind(engine::TypeBuilder<EngineSound>& t);

private:
    bool audible(const CarController& car);
    engine::Ref<CarController> car_;
};

} // namespace vehicle
