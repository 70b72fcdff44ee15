#pragma once
// RocketImpact: what a rocket does when it hits something. It bursts its effect where it struck
// and shoves the body it hit along its flight, so every player sees the hit land. Each client
// pushes only bodies it simulates itself: a remote copy of a rocket (moved by its owner's stream)
// pushes this client's own car, and the push reaches the others through that car's stream.
#include "platform/engine/engine.h"

namespace game {

class RocketImpact : public engine::Component {
public:
    float push = 60000;         // N*s given to the body that was hit
    int burstParticles = 60;
    bool hit = false;

    // Before the rocket's body first moves: its shooter's car is never hit.
    void passThroughShooter();
    void onStart() override;
    void onCollisionEnter(const engine::Collision& collision) override;
    static void bind(engine::TypeBuilder<RocketImpact>& t);
};

} // namespace game
