#pragma once
// What a player does to widgets: clicking a button and typing into a text input.
#include "platform/engine/world.h"

#include <string>

namespace driver {

// Clicks the object's button: its listeners run only when it is interactable. Throws
// DriverError when the object carries no button or is switched off (a player cannot reach it).
void clickButton(engine::SceneObject& object);
// Replaces the text of the object's text input, as typing would.
void typeText(engine::SceneObject& object, const std::string& text);

} // namespace driver
