#pragma once
// Pieces of generated-content names: "checker/#ffffff/#000000/8" splits at '/', and each part
// parses strictly (no signs, spaces or trailing characters), so a typo never passes as something else.
#include "platform/engine/math.h"

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace engine::content {

std::vector<std::string_view> splitName(std::string_view name, char separator = '/');
// "#rrggbb" or "#rrggbbaa", hex digits of either case.
std::optional<Color> parseHexColor(std::string_view text);
// A decimal integer in [lo, hi].
std::optional<int> parseInt(std::string_view text, int lo, int hi);
// A decimal number such as "0.5" or "440" in [lo, hi].
std::optional<float> parseNumber(std::string_view text, float lo, float hi);

// A small, fast, repeatable generator: the same seed gives the same content on every machine.
class SplitMix {
public:
    explicit SplitMix(uint64_t seed) : state_(seed) {}
    // Inline: the texture painters call it several times for every pixel.
    uint64_t next() {
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    float unit() { return float(next() >> 40) / float(1u << 24); } // [0, 1)

private:
    uint64_t state_;
};

// Mixes integers into one well-spread value (lattice noise, per-cell colours).
inline uint64_t hashMix(uint64_t a, uint64_t b) { return SplitMix(a * 0x100000001B3ull ^ (b + 0x9E3779B97F4A7C15ull)).next(); }

} // namespace engine::content
