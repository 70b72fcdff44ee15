/*
 * Each update decides whether the car should be heard, then either stops the source or sets its
 * pitch and keeps it looping. The controller is looked up once at start among this object and its
 * parents; without it or a source, updates do nothing.
 */
#include "platform/vehicle/engine_sound.h"

#include "platform/vehicle/car_controller.h"
#include "platform/vehicle/vehicle_settings.h"

#include <algorithm>

namespace vehicle {

float EngineSound::pitchFor(const CarController& car) const {
    const float span = std::max(car.maxEngineRPM - car.idleRPM, 1.0f);
    // With idle at 800 and the maximum at 7000, 3900 rpm gives t = 0.5, and pitches 0.6 and 2.0
    // give 1.3.
    const float t = std::clamp((car.engineRPM - car.idleRPM) / span, 0.0f, 1.0f);
    return idlePitch + (maxPitch - idlePitch) * t;
}

void EngineSound::onStart() { car_ = object().getComponentInParent<CarController>(); }

bool EngineSound::audible(const CarController& car) {
    if (!car.engineRunning || !car.isActiveAndEnabled()) return false;
    return !onlyForPlayer || world().service<VehicleSettings>().controlledVehicle() == &car;
}

void EngineSound::onUpdate() {
    engine::AudioSource* s = source.get();
    CarController* car = car_.get();
    if (!s || !car) return;
    if (!audible(*car)) {
        if (s->isPlaying()) s->stop();
        return;
    }
    s->pitch = pitchFor(*car);
    // Starting only a silent source keeps the clip from restarting every frame.
    if (!s->isPlaying()) {
        s->loop = true;
        s->play();
    }
}

// Updates end with the component, so a looping clip has to be stopped here.
void EngineSound::onDisable() {
    if (auto* s = source.get()) s->stop();
}

void EngineSound::bind(engine::TypeBuilder<EngineSound>& t) {
    t.field("source", &EngineSound::source)
        .field("idlePitch", &EngineSound::idlePitch)
        .field("maxPitch", &EngineSound::maxPitch)
        .field("onlyForPlayer", &EngineSound::onlyForPlayer);
}

} // namespace vehicle
