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
    uint64_t next();
    float unit() { return float(next() >> 40) / float(1u << 24); } // [0, 1)

private:
    uint64_t state_;
};

// Mixes integers into one well-spread value (lattice noise, per-cell colours).
uint64_t hashMix(uint64_t a, uint64_t b);

} // namespace engine::content
