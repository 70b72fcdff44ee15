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

// Throws DriverError("<what> must be ..., got ...") when the word does not fit.
engine::Json wordToJson(const Word& word, WordKind kind, const std::string& what);

} // namespace driver
