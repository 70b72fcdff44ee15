#pragma once
// How the driver prints what it reads: plain data as it is, a scene object as its state
// ({"name", "active", "tag"} plus its widgets' "text", "color", "sprite", "interactable",
// "value", "options"), a component as its object's state, a material as its properties and
// any other asset by its name.
#include "platform/engine/world.h"

namespace driver {

engine::Json valueToJson(const engine::Value& value);
engine::Json objectState(engine::SceneObject& object);
engine::Json materialState(const engine::Material& material);

// The same value as a field would take it back: objects as {"$id": N}, assets by name.
engine::Json valueToFieldJson(const engine::Value& value);

} // namespace driver
