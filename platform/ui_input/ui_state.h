#pragma once
// What the player is doing with the UI right now, as the drawing needs to show it: the widget
// held down, the open drop-down, the text input being typed into.
#include "platform/ui/ui.h"

#include <vector>

namespace ui_input {

struct UiState {
    engine::Ref<engine::Selectable> pressed;
    engine::Ref<engine::Dropdown> openDropdown;
    engine::Ref<engine::InputField> editing;
    bool caretVisible = false;
};

// How much a held widget's picture darkens.
inline constexpr float kPressedShade = 0.78f;

// The rows of an open drop-down list in screen pixels, top row first: below the box, or above
// it when the screen ends first.
std::vector<engine::Rect2D> dropdownRows(const engine::Dropdown& dropdown, engine::Vec2 screen);

} // namespace ui_input
