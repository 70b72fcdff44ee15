#pragma once
// Lays text out in lines with the built-in font: word wrapping to a width, "\n" line breaks,
// each line aligned left, centre or right, and (for 3D texts) "<sprite=i>" pictures one line
// high. Coordinates are x right and y down from the top-left of the text block, in pixels of
// the size asked for; the callers place the block and turn it the way their space needs.
#include "platform/ui/graphics.h"
#include "platform/window/ui_font.h"

#include <string_view>
#include <vector>

namespace window {

struct LaidGlyph {
    engine::Vec2 min{0}, max{0};     // the glyph's box in the block
    engine::Vec2 uvMin{0}, uvMax{0}; // in the font atlas
    int sprite = -1;                 // >= 0: the picture of that index takes this box instead
};

struct TextLayout {
    std::vector<LaidGlyph> glyphs;
    engine::Vec2 size{0}; // block width (the wrap width when wrapping) and height
    int lines = 0;
};

struct TextStyle {
    float size = 14;        // pixels of the em
    float wrapWidth = 0;    // 0: no wrapping
    float alignX = 0;       // 0 left, 0.5 centre, 1 right (of the block's width)
    bool inlineSprites = false;
};

void layoutText(std::string_view text, const UiFont& font, const TextStyle& style, TextLayout& out);

// The horizontal (0, 0.5, 1) and vertical (0 top, 0.5 middle, 1 bottom) placement of an alignment.
engine::Vec2 alignmentFractions(engine::TextAlignment a);

} // namespace window
