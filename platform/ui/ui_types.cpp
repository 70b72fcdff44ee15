/*
 * Registers the UI component types under fixed names and binds the fields of four of them by name.
 * A type built on another passes its base as the second template argument, and its bind function
 * lists just what it adds, so a field shared through a base is bound once, there.
 */
#include "platform/ui/ui.h"
#include "platform/engine/reflect.h"

namespace engine {

void registerUiTypes(TypeRegistry& registry) {
    registerType<Canvas>(registry, "Canvas");
    registerType<UiRect>(registry, "UiRect");
    registerType<Graphic>(registry, "Graphic");
    // Each base is registered ahead of the types that name it; keep that order when adding one.
    registerType<Text, Graphic>(registry, "Text");
    registerType<Image, Graphic>(registry, "Image");
    registerType<Selectable>(registry, "Selectable");
    registerType<Button, Selectable>(registry, "Button");
    registerType<Toggle, Selectable>(registry, "Toggle");
    registerType<Slider, Selectable>(registry, "Slider");
    registerType<Dropdown, Selectable>(registry, "Dropdown");
    registerType<InputField, Selectable>(registry, "InputField");
    registerType<TextMesh3D>(registry, "TextMesh3D");
    registerType<VerticalList>(registry, "VerticalList");
}

void Graphic::bind(engine::TypeBuilder<Graphic>& t) {
    t.field("color", &Graphic::color).field("raycastTarget", &Graphic::raycastTarget);
}

void Text::bind(engine::TypeBuilder<Text>& t) {
    t.field("text", &Text::text).field("fontSize", &Text::fontSize).field("alignment", &Text::alignment);
}

void Image::bind(engine::TypeBuilder<Image>& t) {
    t.field("sprite", &Image::sprite).field("fillMethod", &Image::fillMethod).field("preserveAspect", &Image::preserveAspect);
    // Bound through the accessors, so a written 1.5 is stored as 1, and a negative number or NaN
    // as 0.
    propertyField(t, "fillAmount", &Image::fillAmount, &Image::setFillAmount);
}

void TextMesh3D::bind(engine::TypeBuilder<TextMesh3D>& t) {
    // Not a Graphic, so it binds its own color.
    t.field("text", &TextMesh3D::text).field("color", &TextMesh3D::color)
     .field("characterSize", &TextMesh3D::characterSize).field("fontSize", &TextMesh3D::fontSize)
     .field("alignment", &TextMesh3D::alignment).field("spriteAsset", &TextMesh3D::spriteAsset)
     .field("maxWidth", &TextMesh3D::maxWidth);
}

} // namespace engine
