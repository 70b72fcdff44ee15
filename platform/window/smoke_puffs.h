#pragma once
// Tyre smoke as the player sees it: the vehicle package says where a tyre smokes and how much;
// this turns that into puffs that rise, spread and fade. The puffs belong to the window, in
// world space, and advance with game time (a paused game holds its smoke).
#include "platform/window/frame_scene.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace window {

struct Puff {
    engine::Vec3 position{0};
    engine::Vec3 velocity{0};
    engine::Color color{};
    float age = 0, lifetime = 1.4f;
    float size() const;  // grows as it ages
    float alpha() const; // fades as it ages
};

class SmokePuffs {
public:
    static constexpr size_t kMaxPuffs = 3000;

    void advance(const std::vector<SmokeSource>& sources, float dt);
    const std::vector<Puff>& puffs() const { return puffs_; }
    void clear();

private:
    float random01();
    std::vector<Puff> puffs_;
    std::unordered_map<const void*, float> owed_; // fractional puffs each source still owes
    uint64_t rng_ = 0x9E3779B97F4A7C15ull;
};

} // namespace window
