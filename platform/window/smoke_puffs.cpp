/*
 * Ages and moves the living puffs, drops the expired ones, then lets the emitting sources add new
 * ones, carrying fractions of a puff over between calls in owed_.
 */
#include "platform/window/smoke_puffs.h"

#include <algorithm>
#include <cmath>

namespace window {

float Puff::size() const { return 0.45f + 1.9f * std::sqrt(std::clamp(age / lifetime, 0.f, 1.f)); }

float Puff::alpha() const {
    const float t = std::clamp(age / lifetime, 0.f, 1.f);
    // Starts at 30% and reaches full strength after about 0.06 s, so a puff does not pop in.
    return color.a * (1 - t) * (1 - t) * std::min(1.f, age * 12.f + 0.3f);
}

float SmokePuffs::random01() {
    rng_ ^= rng_ >> 12;
    rng_ ^= rng_ << 25;
    rng_ ^= rng_ >> 27;
    // The top 24 bits fit a float exactly, so the result stays below 1.
    return float((rng_ * 0x2545F4914F6CDD1Dull) >> 40) / float(1u << 24);
}

void SmokePuffs::clear() {
    puffs_.clear();
    owed_.clear();
}

void SmokePuffs::advance(const std::vector<SmokeSource>& sources, float dt) {
    if (dt <= 0) return;
    for (Puff& p : puffs_) {
        p.age += dt;
        p.position += p.velocity * dt;
        p.velocity *= std::max(0.f, 1 - 1.5f * dt); // air slows the puff
        p.velocity.y += 0.4f * dt;                  // warm smoke rises
    }
    std::erase_if(puffs_, [](const Puff& p) { return p.age >= p.lifetime; });

    std::unordered_map<const void*, float> owed;
    for (const SmokeSource& s : sources) {
        if (!s.emitting || s.rate <= 0) continue;
        float n = owed_[s.key] + s.rate * dt;
        // At 30 puffs a second and dt = 0.05, n is 1.5: one puff now, 0.5 owed.
        for (; n >= 1 && puffs_.size() < kMaxPuffs; n -= 1) {
            Puff p;
            p.position = s.point + engine::Vec3(random01() - 0.5f, 0.1f, random01() - 0.5f) * 0.3f;
            p.velocity = {(random01() - 0.5f) * 1.2f, 0.5f + random01() * 0.6f, (random01() - 0.5f) * 1.2f};
            p.color = s.color;
            p.lifetime = 1.1f + random01() * 0.6f;
            puffs_.push_back(p);
        }
        // Capped, so a full pool does not build up a burst for later.
        owed[s.key] = std::min(n, 1.f);
    }
    owed_.swap(owed); // sources that stopped or went away owe nothing
}

} // namespace window
