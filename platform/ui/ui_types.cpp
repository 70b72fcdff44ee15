#include "platform/ui/ui.h"

namespace engine {

void registerUiTypes(TypeRegistry& registry) {
    registerType<Canvas>(registry, "Canvas");
    registerType<UiRect>(registry, "UiRect");
    registerType<Graphic>(registry, "Graphic");
    registerType<Text, Graphic>(registry, "Text");
    registerType<Image, Graphic>(registry, "Image");
    registerType<Selectable>(registry, "Selectable");
    registerType<Button, Selectable>(registry, "Button");
    registerType<Toggle, Selectable>(registry, "Toggle");
    registerType<Slider, Selectable>(registry, "Slider");
    registerType<Dropdown, Selectable>(registry, "Dropdown");
    registerType<InputField, Selectable>(registry, "InputField");
    registerType<TextMesh3D>(registry, "TextMesh3D");
}

} // namespace engine
