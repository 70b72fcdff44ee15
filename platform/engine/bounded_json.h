#pragma once
// JSON from outside the game (asset files, driver words) parsed within limits, so a hostile or
// damaged input is refused with a message instead of exhausting the stack or the memory.
#include "platform/engine/registry.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <string>
#include <string_view>

namespace engine {

struct JsonLimits {
    size_t maxDepth = 64;             // nested arrays and objects
    size_t maxBytes = 16u << 20;      // the whole text
    size_t maxStringBytes = 64u << 10; // one string or key
};

// Throws DataError "<where>: ..." for text that is not JSON (with line and column) or that
// breaks a limit (with the path to the value, e.g. objects[3] (id "car3").components[0]).
Json parseBoundedJson(std::string_view text, const std::string& where, const JsonLimits& limits = {});

// The text shortened to at most `max` bytes for an error message, saying how much was left out.
std::string clipForMessage(std::string_view text, size_t max = 120);

} // namespace engine
