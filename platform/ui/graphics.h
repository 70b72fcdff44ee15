#pragma once
// What a UI element shows: Text and Image, both coloured Graphics drawn in their UiRect.
#include "platform/engine/engine.h"
#include "platform/render/property_field.h"

#include <memory>
#include <string>

namespace engine {

enum class TextAlignment {
    UpperLeft, UpperCenter, UpperRight,
    MiddleLeft, MiddleCenter, MiddleRight,
    LowerLeft, LowerCenter, LowerRight,
};

class Graphic : public Component {
public:
    Color color = Color::white();
    bool raycastTarget = true; // whether it catches touches

    static void bind(engine::TypeBuilder<Graphic>& t);
};

class Text : public Graphic {
public:
    std::string text;
    int fontSize = 14;
    TextAlignment alignment = TextAlignment::UpperLeft;

    static void bind(engine::TypeBuilder<Text>& t);
};

// How much of the sprite an image shows: all of it, or fillAmount of it across, up, or around.
enum class ImageFill { None = 0, Horizontal = 1, Vertical = 2, Radial = 3 };

class Image : public Graphic {
public:
    std::shared_ptr<Sprite> sprite;
    ImageFill fillMethod = ImageFill::None;
    bool preserveAspect = false;

    float fillAmount() const { return fillAmount_; }
    // Kept within 0 to 1.
    void setFillAmount(float amount) { fillAmount_ = amount > 0 ? (amount < 1 ? amount : 1) : 0; }

    static void bind(engine::TypeBuilder<Image>& t);

private:
    float fillAmount_ = 1;
};

} // namespace engine
