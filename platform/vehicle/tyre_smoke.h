#pragma once
// TyreSmoke: the smoke one tyre gives off while it slides. The car controller sets it every
// physics step; when its object also has a ParticleEffect, that effect is placed at the contact
// patch and plays in the smoke's colour and rate, so the smoke is drawn like any other effect.
#include "platform/engine/engine.h"

namespace vehicle {

class TyreSmoke : public engine::Component {
public:
    bool emitting = false;
    float emissionRate = 0;  // particles per second
    engine::Color color{0.85f, 0.85f, 0.85f, 0.6f};
    int surfaceType = 0;
    engine::Vec3 emitPoint{0}; // world position of the contact patch

    static constexpr float kMaxRate = 60;

    void show(bool on, float rate, engine::Color smokeColor, int surface, const engine::Vec3& point);

    static void bind(engine::TypeBuilder<TyreSmoke>& t);
};

} // namespace vehicle
