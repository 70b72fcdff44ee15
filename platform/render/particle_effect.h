#pragma once
// A particle effect: pickup sparkles, tyre smoke, rocket trails. A small CPU simulation in world
// space (particles stay where they were emitted when the emitter moves on) that a renderer draws
// as camera-facing quads. Nothing is allocated per frame once the pool has grown.
#include "platform/engine/engine.h"
#include "platform/render/property_field.h"

#include <cstdint>
#include <vector>

namespace engine {

struct Particle {
    Vec3 position{0};
    Vec3 velocity{0};
    Color color = Color::white();
    float size = 1;
    float age = 0;
    float lifetime = 1;
};

class ParticleEffect : public Component {
public:
    bool playOnAwake = true;   // plays whenever the component is switched on
    bool loop = true;
    float duration = 5;        // seconds of emission when not looping
    float emissionRate = 10;   // particles per second while playing
    int maxParticles = 1000;
    float startLifetime = 1;
    float startSpeed = 5;
    float startSize = 1;
    Color startColor = Color::white();
    float spreadAngle = 25;    // degrees around the object's up direction
    float gravityModifier = 0; // times standard gravity
    int seed = 0;              // 0: taken from the object, so two effects differ but runs repeat

    // play and stop act on the effects of the children too, as one effect is often built of several.
    void play();
    // Emission stops; live particles run out their lifetime.
    void stop();
    void clear() { particles_.clear(); }
    // Emits `count` particles at once from the current position, playing or not.
    void emit(int count);

    bool isPlaying() const { return playing_; }
    // Playing, or still showing particles.
    bool isAlive() const { return playing_ || !particles_.empty(); }
    int particleCount() const { return int(particles_.size()); }
    const std::vector<Particle>& particles() const { return particles_; }

    void onEnable() override;
    void onUpdate() override;

    static void bind(engine::TypeBuilder<ParticleEffect>& t);

private:
    void startPlaying();
    void advance(float dt);
    float random01();

    std::vector<Particle> particles_;
    bool playing_ = false;
    double playedFor_ = 0;
    double emissionDebt_ = 0; // fractional particles owed by the emission rate
    uint64_t rng_ = 0;
};

} // namespace engine
