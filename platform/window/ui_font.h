#pragma once
// The game's built-in font: Dear ImGui's embedded pixel font, rasterised at start-up into one
// atlas at a few whole multiples of its design size (so it stays crisp), with a white pixel for
// solid fills. Letters the font lacks are drawn as their nearest Latin letter (ğ as g, ı as i),
// so a Turkish name reads rather than turning into boxes.
#include "platform/engine/math.h"

#include <imgui.h>

#include <cstdint>
#include <string_view>
#include <vector>

namespace window {

class UiFont {
public:
    UiFont();
    UiFont(const UiFont&) = delete;
    UiFont& operator=(const UiFont&) = delete;

    int atlasWidth() const { return width_; }
    int atlasHeight() const { return height_; }
    const uint8_t* atlasPixels() const { return pixels_; } // RGBA, row 0 first
    engine::Vec2 whiteUv() const { return {atlas_.TexUvWhitePixel.x, atlas_.TexUvWhitePixel.y}; }

    // The baked face best suited to drawing at `pixels` high.
    const ImFont& faceFor(float pixels) const;
    // The glyph for a code point, after the fallback to a plain letter; never null.
    static const ImFontGlyph& glyph(const ImFont& face, uint32_t codepoint);
    // Line height of a face as a multiple of its size.
    static constexpr float kLineSpacing = 1.15f;

private:
    ImFontAtlas atlas_;
    std::vector<ImFont*> faces_; // increasing size
    uint8_t* pixels_ = nullptr;
    int width_ = 0, height_ = 0;
};

// Decodes the next UTF-8 code point at `at` and moves past it; a broken byte reads as U+FFFD.
uint32_t nextCodepoint(std::string_view text, size_t& at);

} // namespace window
