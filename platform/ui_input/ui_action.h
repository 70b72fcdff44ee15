#pragma once
// One thing the player did to the game's UI or to the advert and calendar screens, as the window
// hands it on. A recording keeps these, so a replay does each again as it was first handled.
#include "platform/engine/math.h"

#include <cstdint>
#include <string>

namespace ui_input {

enum class UiActionKind : uint8_t {
    // On the game's widgets (UiInteraction).
    PointerDown = 1, PointerMove, PointerUp,
    Type, Backspace, Submit, // into the text input being edited
    Release,                 // lets go of everything (a new world, focus lost)
    // On the advert and calendar screens (OverlayPresses).
    OverlayDown, OverlayUp, OverlayEscape, OverlayRelease,
};
inline constexpr uint8_t kLastUiActionKind = uint8_t(UiActionKind::OverlayRelease);

struct UiAction {
    UiActionKind kind = UiActionKind::PointerDown;
    int32_t pointer = 0;
    engine::Vec2 p{0};      // screen pixels, origin bottom-left
    engine::Vec2 screen{0}; // the screen the point lies on
    std::string text;       // typed text

    // Whether the kind carries a pointer, its point and screen.
    bool pointed() const {
        return kind == UiActionKind::PointerDown || kind == UiActionKind::PointerMove || kind == UiActionKind::PointerUp ||
               kind == UiActionKind::OverlayDown || kind == UiActionKind::OverlayUp;
    }
};

// Told of every action before it is handled.
class UiObserver {
public:
    virtual ~UiObserver() = default;
    virtual void uiAction(const UiAction& action) = 0;
};

} // namespace ui_input
