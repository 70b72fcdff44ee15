#pragma once
// One seeded generator per world, so a run is repeatable for a given seed.
#include <cstdint>
#include <random>

namespace engine {

class Random {
public:
    explicit Random(uint64_t seed = 1) : gen_(seed) {}
    void reseed(uint64_t seed) { gen_.seed(seed); }
    // Uniform integer in [0, n); 0 when n <= 0.
    int index(int n) { return n <= 0 ? 0 : std::uniform_int_distribution<int>(0, n - 1)(gen_); }
    // Uniform integer in [min, max) (max exclusive, as the game's scripts expect).
    int range(int min, int max) { return max <= min ? min : std::uniform_int_distribution<int>(min, max - 1)(gen_); }
    // Uniform float in [min, max].
    float range(float min, float max) { return std::uniform_real_distribution<float>(min, max)(gen_); }
    float value() { return range(0.0f, 1.0f); }
    std::mt19937_64& generator() { return gen_; }

private:
    std::mt19937_64 gen_;
};

} // namespace engine
