#pragma once
// Does a recorded UI action again, through the same widget and overlay code the window used.
#include "platform/ui_input/overlay_presses.h"
#include "platform/ui_input/ui_interaction.h"

namespace ui_input {

void applyAction(engine::World& world, UiInteraction& ui, OverlayPresses& overlays, const UiAction& action);

} // namespace ui_input
