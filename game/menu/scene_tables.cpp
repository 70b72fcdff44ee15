/*
 * Formats a number on the stack and copies the digits into a label.
 */
#include "game/menu/scene_tables.h"

#include <charconv>

namespace game {

void setNumber(const engine::Ref<engine::Text>& label, long long value) {
    auto* text = label.get();
    if (!text) return;
    // The longest 64-bit value takes 20 characters with its sign, so the conversion cannot run out
    // of room.
    char digits[24];
    auto [end, ec] = std::to_chars(digits, digits + sizeof digits, value);
    text->text.assign(digits, end);
}

} // namespace game
