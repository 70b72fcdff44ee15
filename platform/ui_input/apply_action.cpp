/*
 * Carries out one UI action, held as plain data, by turning its kind into a single call on either
 * the widget interaction or the overlay presses.
 */
#include "platform/ui_input/apply_action.h"

namespace ui_input {

void applyAction(engine::World& world, UiInteraction& ui, OverlayPresses& overlays, const UiAction& a) {
    // There is no default case: a new kind does nothing until it gets a line here.
    switch (a.kind) {
    case UiActionKind::PointerDown: ui.pointerDown(world, a.pointer, a.p, a.screen); break;
    case UiActionKind::PointerMove: ui.pointerMove(world, a.pointer, a.p, a.screen); break;
    case UiActionKind::PointerUp: ui.pointerUp(world, a.pointer, a.p, a.screen); break;
    case UiActionKind::Type: ui.typeText(a.text); break;
    case UiActionKind::Backspace: ui.backspace(); break;
    case UiActionKind::Submit: ui.submit(); break;
    // Resets the widget side alone; overlay presses stay until OverlayRelease.
    case UiActionKind::Release: ui.reset(); break;
    case UiActionKind::OverlayDown: overlays.pointerDown(world, a.pointer, a.p, a.screen); break;
    case UiActionKind::OverlayUp: overlays.pointerUp(world, a.pointer, a.p, a.screen); break;
    case UiActionKind::OverlayEscape: overlays.escape(world); break;
    case UiActionKind::OverlayRelease: overlays.reset(); break;
    }
}

} // namespace ui_input
