#include "platform/vehicle/tyre_smoke.h"

#include "platform/render/particle_effect.h"
#include "platform/engine/reflect.h"

namespace vehicle {

void TyreSmoke::show(bool on, float rate, engine::Color smokeColor, int surface, const engine::Vec3& point) {
    const bool started = on && !emitting;
    const bool ended = !on && emitting;
    emitting = on;
    emissionRate = on ? rate : 0;
    color = smokeColor;
    surfaceType = surface;
    emitPoint = point;
    auto* fx = getComponent<engine::ParticleEffect>();
    if (!fx) return;
    if (on) {
        object().setPosition(point);
        fx->emissionRate = rate;
        fx->startColor = smokeColor;
    }
    if (started) {
        fx->setEnabled(true);
        fx->play();
    }
    if (ended) fx->stop(); // the puffs already out drift away and fade
    // Four idle effects per car would cost every frame; switch them off once the last puff is gone.
    if (!on && fx->enabled() && !fx->isAlive()) fx->setEnabled(false);
}

void TyreSmoke::bind(engine::TypeBuilder<TyreSmoke>& t) {
    t.field("emitting", &TyreSmoke::emitting)
        .field("emissionRate", &TyreSmoke::emissionRate)
        .field("color", &TyreSmoke::color)
        .field("surfaceType", &TyreSmoke::surfaceType)
        .field("emitPoint", &TyreSmoke::emitPoint);
}

} // namespace vehicle
