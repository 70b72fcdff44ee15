#pragma once
// What an address can read and set on a scene object itself, beside its components' fields:
// name, tag, layer, active (in hierarchy; setting it sets the object's own flag), activeSelf,
// position, localPosition, eulerAngles, localEulerAngles, localScale, parent and children.
#include "platform/engine/world.h"

#include <optional>
#include <string_view>

namespace driver {

std::optional<engine::Value> readObjectProperty(engine::SceneObject& object, std::string_view name);
// False when there is no such settable property; throws engine::DataError for a bad value.
bool writeObjectProperty(engine::SceneObject& object, std::string_view name, const engine::Json& value);
// The kind of word a settable property takes (for parsing the value of `set`).
bool isTextProperty(std::string_view name);

} // namespace driver
