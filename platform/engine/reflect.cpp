#include "platform/engine/reflect.h"

#include <cstdio>

namespace engine {

std::string describeJson(const Json& j) {
    std::string s = j.dump();
    if (s.size() > 60) s = s.substr(0, 57) + "...";
    return s;
}

void readFloats(const Json& j, float* out, size_t minCount, size_t maxCount, const char* what) {
    if (!j.is_array() || j.size() < minCount || j.size() > maxCount)
        throw DataError(std::string("expected ") + what + ", got " + describeJson(j));
    for (size_t i = 0; i < j.size(); ++i) {
        if (!j[i].is_number()) throw DataError(std::string("expected ") + what + ", got " + describeJson(j));
        out[i] = j[i].get<float>();
    }
}

Color parseColor(const Json& j) {
    Color c;
    if (j.is_string()) {
        const std::string s = j.get<std::string>();
        unsigned r = 0, g = 0, b = 0, a = 255;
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
