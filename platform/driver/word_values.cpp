/*
 * Reads script words as typed JSON in two steps: a wordKindOf overload reduces a parameter kind or
 * a field's type name to a WordKind, and wordToJson reads the text by that kind. Numbers must use
 * up the whole word, and a word that does not fit ends in misfit, which throws.
 */
#include "platform/driver/word_values.h"

#include "platform/driver/driver_error.h"
#include "platform/engine/reflect.h"

#include "platform/engine/bounded_json.h"

#include <charconv>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace driver {

WordKind wordKindOf(engine::ParamKind kind) {
    switch (kind) {
    case engine::ParamKind::Bool: return WordKind::Bool;
    case engine::ParamKind::Int: return WordKind::Int;
    case engine::ParamKind::Float: return WordKind::Float;
    case engine::ParamKind::String: return WordKind::String;
    case engine::ParamKind::Object:
    case engine::ParamKind::Component:
    case engine::ParamKind::Asset: return WordKind::Reference;
    case engine::ParamKind::Other: break;
    }
    return WordKind::Json;
}

// With `element`, "object[]" loses its brackets and gives Reference, while a name without brackets
// gives Json. Without it, "object[]" matches no name below and gives Json, so the whole array is
// read as JSON text.
WordKind wordKindOf(std::string_view typeName, bool element) {
    if (element) {
        if (!typeName.ends_with("[]")) return WordKind::Json;
        typeName.remove_suffix(2);
    }
    if (typeName == "bool") return WordKind::Bool;
    if (typeName == "int") return WordKind::Int;
    if (typeName == "float") return WordKind::Float;
    if (typeName == "string") return WordKind::String;
    if (typeName == "object" || typeName == "component" || typeName == "asset") return WordKind::Reference;
    return WordKind::Json;
}

bool readDecimal(std::string_view text, double& out) {
    // from_chars would take "inf" and "nan", so the first character is checked here; "-inf" passes
    // this test and is refused by isfinite below. The cast is needed because isdigit is undefined
    // for negative chars.
    if (text.empty() || !(std::isdigit(static_cast<unsigned char>(text[0])) || text[0] == '-' || text[0] == '.')) return false;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out, std::chars_format::general);
    return ec == std::errc() && end == text.data() + text.size() && std::isfinite(out);
}

namespace {
// A quoted word is shown with its quotes, so an empty one appears as "" in the message.
[[noreturn]] void misfit(const std::string& what, const char* expected, const Word& w) {
    throw DriverError(what + " must be " + expected + ", got " + engine::clipForMessage(w.quoted ? engine::Json(w.text).dump() : w.text));
}
} // namespace

engine::Json wordToJson(const Word& w, WordKind kind, const std::string& what) {
    const std::string& t = w.text;
    switch (kind) {
    case WordKind::Bool:
        if (t == "true" || t == "1") return true;
        if (t == "false" || t == "0") return false;
        misfit(what, "true or false", w);
    case WordKind::Int: {
        long long v = 0;
        auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
        // "3.5" stops at the point and "7x" at the x, so both are refused, as is a number past
        // long long's range.
        if (t.empty() || ec != std::errc() || end != t.data() + t.size()) misfit(what, "an integer", w);
        return v;
    }
    case WordKind::Float: {
        double v = 0;
        if (!readDecimal(t, v)) misfit(what, "a number", w);
        // 1e39 is a valid double but above the float maximum of about 3.4e38.
        if (std::abs(v) > double(std::numeric_limits<float>::max())) misfit(what, "a number within a float's range", w);
        return v;
    }
    case WordKind::String: return t;
    case WordKind::Reference:
        // Only the bare word means no reference; a quoted "null" stays a name.
        if (!w.quoted && t == "null") return nullptr;
        return t;
    case WordKind::Json: break;
    }
    // Colours also come as "#rrggbb", so text that is not JSON goes on as a string.
    if (!engine::Json::accept(t)) return t;
    // The text is known to be valid JSON by now, but it can still break the parser's limits, such
    // as nesting depth; that DataError becomes a DriverError like the other misfits.
    try {
        return engine::parseBoundedJson(t, what);
    } catch (const engine::DataError& e) {
        throw DriverError(e.what());
    }
}

} // namespace driver
