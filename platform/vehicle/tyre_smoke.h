#pragma once
// TyreSmoke: the smoke a tyre gives off while it slides, as data a renderer draws (a particle
// stream at the contact patch). The car controller creates one under each wheel and sets it
// every physics step; particles themselves are the renderer's business.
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

    static void bind(engine::TypeBuilder<TyreSmoke>& t) {
        t.field("emitting", &TyreSmoke::emitting)
            .field("emissionRate", &TyreSmoke::emissionRate)
            .field("color", &TyreSmoke::color)
            .field("surfaceType", &TyreSmoke::surfaceType)
            .field("emitPoint", &TyreSmoke::emitPoint);
    }
};

} // namespace vehicle
