/*
 * Simulates particles on the CPU: each update ages and moves the live ones, then emits new ones
 * from the object's current position. Starting an effect resets its clock and its emission debt,
 * and onUpdate turns elapsed time into debt and whole units of debt into particles. Stopping ends
 * emission only, so updates go on until the pool is empty. Directions come from a per-effect
 * random state that is seeded on first use.
 */
#include "platform/render/particle_effect.h"
#include "platform/engine/reflect.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {
constexpr float kGravity = 9.81f;
}

// Restarts this effect alone; unlike play, it does not reach into the children.
void ParticleEffect::onEnable() {
    if (playOnAwake) startPlaying();
}

void ParticleEffect::play() {
    startPlaying();
    for (ParticleEffect* child : object().getComponentsInChildren<ParticleEffect>())
        if (child != this) child->startPlaying();
}

void ParticleEffect::stop() {
    playing_ = false;
    for (ParticleEffect* child : object().getComponentsInChildren<ParticleEffect>()) child->playing_ = false;
}

void ParticleEffect::startPlaying() {
    playing_ = true;
    playedFor_ = 0;
    emissionDebt_ = 0;
}

float ParticleEffect::random01() {
    // Xorshift can never leave a zero state, so zero can mean "not seeded yet" and the final | 1
    // keeps the seeded value nonzero. The state is not reset by play, so a replay continues the
    // sequence.
    if (rng_ == 0) rng_ = 0x9E3779B97F4A7C15ull * uint64_t(seed != 0 ? seed : int64_t(object().id())) | 1;
    // xorshift64*: cheap, and the same sequence on every run
    rng_ ^= rng_ >> 12;
    rng_ ^= rng_ << 25;
    rng_ ^= rng_ >> 27;
    return float((rng_ * 0x2545F4914F6CDD1Dull) >> 40) / float(1u << 24);
}

void ParticleEffect::emit(int count) {
    const size_t capacity = size_t(std::max(0, maxParticles));
    // maxParticles may be lowered below the live count; the comparison keeps the unsigned
    // subtraction from wrapping round.
    const size_t room = capacity > particles_.size() ? capacity - particles_.size() : 0;
    const size_t n = std::min(size_t(std::max(0, count)), room);
    if (n == 0) return;
    const SceneObject& o = object();
    const Vec3 origin = o.position();
    const Quat rotation = o.rotation();
    const float spread = glm::radians(std::clamp(spreadAngle, 0.f, 180.f));
    for (size_t i = 0; i < n; ++i) {
        // A direction inside the cone around local up, uniform over the cap.
        const float cosTheta = 1.f - random01() * (1.f - std::cos(spread));
        // At a spread of 180 degrees cosTheta runs from 1 down towards -1, a full sphere; at 0 it
        // is always 1, straight up.
        const float sinTheta = std::sqrt(std::max(0.f, 1.f - cosTheta * cosTheta));
        const float phi = random01() * 6.2831853f;
        const Vec3 local(sinTheta * std::cos(phi), cosTheta, sinTheta * std::sin(phi));
        Particle p;
        p.position = origin;
        p.velocity = rotation * local * startSpeed;
        p.color = startColor;
        p.size = startSize;
        p.lifetime = std::max(startLifetime, 0.f);
        particles_.push_back(p);
    }
}

void ParticleEffect::advance(float dt) {
    const Vec3 gravity(0, -kGravity * gravityModifier, 0);
    for (size_t i = 0; i < particles_.size();) {
        Particle& p = particles_[i];
        p.age += dt;
        if (p.age >= p.lifetime) {
            // The particle moved in from the back has not been advanced yet, so `i` stays put and
            // the next pass handles it.
            p = particles_.back(); // order does not matter to a particle renderer
            particles_.pop_back();
            continue;
        }
        p.velocity += gravity * dt;
        p.position += p.velocity * dt;
        ++i;
    }
}

void ParticleEffect::onUpdate() {
    if (!playing_ && particles_.empty()) return; // an idle effect, as most are most of the time
    const double dt = world().time().deltaTime();
    // Runs before emission, so new particles start the frame at the emitter with age 0, and also
    // after a stop, so the remaining ones can expire.
    advance(float(dt));
    if (!playing_) return;
    // Emission ends exactly at the duration, not at the end of the frame that passes it.
    const double emitting = loop ? dt : std::clamp(double(duration) - playedFor_, 0.0, dt);
    playedFor_ += dt;
    // At 10 particles per second and a 0.02 s frame the debt grows by 0.2, which gives one
    // particle every fifth frame.
    emissionDebt_ += double(std::max(emissionRate, 0.f)) * emitting;
    // The epsilons keep summed frame times from gaining or losing a particle to rounding.
    const int due = int(emissionDebt_ + 1e-9);
    // The whole part is paid off even if emit finds no room, so a full pool does not store up a
    // later burst.
    emissionDebt_ -= due;
    emit(due);
    if (!loop && playedFor_ >= double(duration) - 1e-9) playing_ = false;
}

void ParticleEffect::bind(engine::TypeBuilder<ParticleEffect>& t) {
    t.field("playOnAwake", &ParticleEffect::playOnAwake).field("loop", &ParticleEffect::loop)
     .field("duration", &ParticleEffect::duration).field("emissionRate", &ParticleEffect::emissionRate)
     .field("maxParticles", &ParticleEffect::maxParticles).field("startLifetime", &ParticleEffect::startLifetime)
     .field("startSpeed", &ParticleEffect::startSpeed).field("startSize", &ParticleEffect::startSize)
     .field("startColor", &ParticleEffect::startColor).field("spreadAngle", &ParticleEffect::spreadAngle)
     .field("gravityModifier", &ParticleEffect::gravityModifier).field("seed", &ParticleEffect::seed);
    readOnlyField(t, "isPlaying", &ParticleEffect::isPlaying);
    readOnlyField(t, "particleCount", &ParticleEffect::particleCount);
    t.method("play", &ParticleEffect::play).method("stop", &ParticleEffect::stop)
     .method("emit", &ParticleEffect::emit).method("clear", &ParticleEffect::clear);
}

} // namespace engine
