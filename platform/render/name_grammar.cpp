/*
 * Splits content names into parts and turns a part into a colour, an integer or a number, giving
 * nullopt for text that does not match in full. Nothing here keeps state between calls. The sound
 * and icon generators split a name first and then parse its parts by position.
 */
#include "platform/render/name_grammar.h"

#include <charconv>
#include <cmath>

namespace engine::content {

// The parts are views into `name`, so its characters must outlive them. Empty parts are kept:
// "a//b" gives three parts and an empty name gives one, so the result always has a first element.
std::vector<std::string_view> splitName(std::string_view name, char separator) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    while (true) {
        const size_t at = name.find(separator, start);
        parts.push_back(name.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
        if (at == std::string_view::npos) return parts;
        start = at + 1;
    }
}

namespace {
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
} // namespace

std::optional<Color> parseHexColor(std::string_view text) {
    if ((text.size() != 7 && text.size() != 9) || text[0] != '#') return std::nullopt;
    float channel[4] = {0, 0, 0, 1};
    for (size_t i = 0; i * 2 + 1 < text.size(); ++i) {
        const int hi = hexDigit(text[1 + i * 2]), lo = hexDigit(text[2 + i * 2]);
        if (hi < 0 || lo < 0) return std::nullopt;
        channel[i] = float(hi * 16 + lo) / 255.f;
    }
    return Color{channel[0], channel[1], channel[2], channel[3]};
}

std::optional<int> parseInt(std::string_view text, int lo, int hi) {
    // from_chars would accept a leading minus, so the first character has to be a digit.
    if (text.empty() || text[0] < '0' || text[0] > '9') return std::nullopt;
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < lo || value > hi) return std::nullopt;
    return value;
}

std::optional<float> parseNumber(std::string_view text, float lo, float hi) {
    if (text.empty() || text[0] < '0' || text[0] > '9') return std::nullopt;
    float value = 0;
    // In the fixed format "1e3" stops at the 'e' and then fails the end check below.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value) || value < lo || value > hi)
        return std::nullopt;
    return value;
}


} // namespace engine::content
