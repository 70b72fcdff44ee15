#pragma once
// The UI widgets the game's scripts drive: canvases and layout, texts and images, buttons,
// toggles, sliders, drop-downs, input fields, and 3D text.
#include "platform/ui/canvas.h"
#include "platform/ui/dropdown.h"
#include "platform/ui/graphics.h"
#include "platform/ui/inline_sprites.h"
#include "platform/ui/input_field.h"
#include "platform/ui/selectable.h"
#include "platform/ui/slider.h"
#include "platform/ui/text_mesh_3d.h"
#include "platform/ui/ui_rect.h"
#include "platform/ui/vertical_list.h"

namespace engine {

// Canvas, UiRect, Graphic, Text, Image, Selectable, Button, Toggle, Slider, Dropdown, InputField, TextMesh3D.
void registerUiTypes(TypeRegistry& registry);

} // namespace engine
