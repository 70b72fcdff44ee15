/*
 * Reads JSON into floats and colours and words the errors. parseColor handles hex strings itself
 * and passes anything else to readFloats, which tests each element with isFloatNumber; a misfit
 * throws DataError quoting the value through describeJson.
 */
#include "platform/engine/reflect.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace engine {

namespace {

// Writes j until `out` holds more than `budget` bytes: a huge or deeply nested value costs no
// more than its first few dozen characters (each level adds one, so the depth stays small too).
void writeShort(const Json& j, std::string& out, size_t budget) {
    if (out.size() > budget) return;
    if (j.is_string()) {
        const auto& s = j.get_ref<const std::string&>();
        // Takes just enough bytes to pass the budget: with 10 of 60 written, at most 51. The cut
        // may split a UTF-8 character, so dump replaces bad bytes instead of throwing.
        out += Json(s.substr(0, budget + 1 - std::min(budget + 1, out.size()))).dump(-1, ' ', false, Json::error_handler_t::replace);
    } else if (j.is_object()) {
        out += '{';
        bool first = true;
        for (auto it = j.begin(); it != j.end() && out.size() <= budget; ++it, first = false) {
            if (!first) out += ',';
            writeShort(Json(it.key()), out, budget);
            out += ':';
            writeShort(it.value(), out, budget);
        }
        out += '}';
    } else if (j.is_array()) {
        out += '[';
        for (size_t i = 0; i < j.size() && out.size() <= budget; ++i) {
            if (i) out += ',';
            writeShort(j[i], out, budget);
        }
        out += ']';
    } else {
        out += j.dump();
    }
}

} // namespace

std::string describeJson(const Json& j) {
    constexpr size_t kShown = 60;
    std::string s;
    writeShort(j, s, kShown);
    // Text of 61 bytes or more becomes 57 plus the dots; exactly 60 stays whole.
    if (s.size() > kShown) s = s.substr(0, kShown - 3) + "...";
    return s;
}

bool isFloatNumber(const Json& j) {
    if (!j.is_number()) return false;
    const double d = j.get<double>();
    // Compared as a double, before narrowing: 1e39 is finite but too large for a float.
    return std::isfinite(d) && std::abs(d) <= double(std::numeric_limits<float>::max());
}

// `out` needs room for maxCount floats; entries past the array's length keep their values, which
// parseColor uses to default alpha to 1.
void readFloats(const Json& j, float* out, size_t minCount, size_t maxCount, const char* what) {
    if (!j.is_array() || j.size() < minCount || j.size() > maxCount)
        throw DataError(std::string("expected ") + what + ", got " + describeJson(j));
    for (size_t i = 0; i < j.size(); ++i) {
        if (!isFloatNumber(j[i])) throw DataError(std::string("expected ") + what + ", got " + describeJson(j));
        out[i] = j[i].get<float>();
    }
}

Color parseColor(const Json& j) {
    if (j.is_string()) {
        const std::string s = j.get<std::string>();
        unsigned r = 0, g = 0, b = 0, a = 255;
        // Seven characters leave `a` at 255, so "#ff8000" is opaque.
        const bool ok = (s.size() == 7 && std::sscanf(s.c_str(), "#%02x%02x%02x", &r, &g, &b) == 3) ||
                        (s.size() == 9 && std::sscanf(s.c_str(), "#%02x%02x%02x%02x", &r, &g, &b, &a) == 4);
        if (!ok) throw DataError("expected a colour \"#rrggbb\" or \"#rrggbbaa\", got " + describeJson(j));
        return {r / 255.f, g / 255.f, b / 255.f, a / 255.f};
    }
    float v[4] = {1, 1, 1, 1};
    readFloats(j, v, 3, 4, "a colour [r, g, b, a]");
    return {v[0], v[1], v[2], v[3]};
}

} // namespace engine
