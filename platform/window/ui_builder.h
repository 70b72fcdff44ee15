#pragma once
// Turns a canvas's tree of widgets into triangles: images (with their fills and aspect), texts,
// and the parts of sliders, drop-downs and text inputs that the widgets themselves imply (a
// fill and handle, the chosen option, the typed text and caret). Screen-space canvases come out
// in screen pixels, world-space ones in the canvas's own units.
#include "platform/window/text_layout.h"
#include "platform/window/ui_batch.h"
#include "platform/ui_input/ui_state.h"

#include <unordered_map>

namespace window {

class UiBuilder {
public:
    explicit UiBuilder(const UiFont& font) : font_(font) {}
    const UiFont& font() const { return font_; }
    // The top-down pictures of this frame's minimaps (GL textures), by minimap component.
    std::unordered_map<const void*, uint32_t> mapPictures;

    void build(const engine::Canvas& canvas, engine::Vec2 screen, const ui_input::UiState& state, UiBatch& out);
    // The open drop-down's list, drawn over every canvas.
    void buildOverlay(engine::Vec2 screen, const ui_input::UiState& state, UiBatch& out);

    // Text in a rectangle (y up), aligned and wrapped to its width.
    void text(std::string_view s, const engine::Rect2D& rect, float size, engine::TextAlignment alignment,
              const engine::Color& color, UiBatch& out);

private:
    void visit(const engine::SceneObject& o, const ui_input::UiState& state, UiBatch& out);
    void image(const engine::Image& image, const engine::Rect2D& r, const engine::Color& color, UiBatch& out);
    void slider(const engine::Slider& s, const engine::Rect2D& r, bool hasBackground, UiBatch& out);
    void dropdown(const engine::Dropdown& d, const engine::Rect2D& r, bool hasBackground, UiBatch& out);
    void inputField(const engine::InputField& f, const engine::Rect2D& r, bool hasBackground, bool editing, bool caret,
                    UiBatch& out);
    void miniMap(const engine::Component& map, const engine::Rect2D& r, UiBatch& out);
    void solid(const engine::Rect2D& r, const engine::Color& c, UiBatch& out);
    engine::Rect2D rectOf(const engine::UiRect& r) const;

    const UiFont& font_;
    engine::Vec2 screen_{0};
    float scale_ = 1;
    // The tint each widget gives its target picture this frame.
    std::unordered_map<const engine::Graphic*, engine::Color> tints_;
    TextLayout layout_;
};

} // namespace window
