#pragma once
// Turns a script word into the JSON a field or a method parameter takes, by its type:
// numbers and booleans strictly, strings as written, references by name (`null` for none),
// and anything else (vectors, colours, arrays) as JSON text.
#include "platform/driver/script_line.h"
#include "platform/engine/registry.h"

#include <string>
#include <string_view>

namespace driver {

enum class WordKind { Bool, Int, Float, String, Reference, Json };

WordKind wordKindOf(engine::ParamKind kind);
// From a field's type name ("int", "vector3", "object[]" ...); an array's element kind when `element`.
WordKind wordKindOf(std::string_view typeName, bool element = false);

// A whole word read as a decimal number (as JSON writes them: no hex, no "inf" or "nan"),
// false for anything else or past a double's range.
bool readDecimal(std::string_view text, double& out);

// Throws DriverError("<what> must be ..., got ...") when the word does not fit. Floats are
// within a float's range: every number the game holds in one.
engine::Json wordToJson(const Word& word, WordKind kind, const std::string& what);

} // namespace driver
