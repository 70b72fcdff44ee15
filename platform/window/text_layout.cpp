/*
 * Turns text into positioned glyph boxes in one pass. layoutText() feeds characters and pictures
 * to a LineBuilder, which collects them as Items in a pending line and moves its pen along. A line
 * break or an overfull line flushes the pending items into the output. Alignment waits until
 * finish(), because without wrapping the block's width is known only after the last line.
 */
#include "platform/window/text_layout.h"

#include "platform/ui/inline_sprites.h"

#include <algorithm>

namespace window {

namespace {

// One character or picture on the way to a line.
struct Item {
    const ImFontGlyph* glyph = nullptr; // null for a picture
    int sprite = -1;
    bool space = false;
    float x = 0, advance = 0;
};

class LineBuilder {
public:
    // Keeps references to the style and the output, so both must outlive the builder. scale_ takes
    // the face's own glyph measures to the size asked for.
    LineBuilder(const UiFont& font, const TextStyle& style, TextLayout& out)
        : face_(font.faceFor(style.size)), scale_(style.size / face_.FontSize), style_(style), out_(out) {}

    void add(uint32_t codepoint) {
        if (codepoint == '\n') return breakLine();
        if (codepoint == '\r') return;
        if (codepoint == '\t') codepoint = ' ';
        const ImFontGlyph& g = UiFont::glyph(face_, codepoint);
        push({&g, -1, codepoint == ' ', 0, g.AdvanceX * scale_});
    }
    void addSprite(int index) { push({nullptr, index, false, 0, style_.size}); }

    void finish() {
        // The last line has no break after it, so it is written here. A text ending in "\n"
        // therefore gets an empty line at its end.
        flush();
        const float lineHeight = style_.size * UiFont::kLineSpacing;
        out_.size.y = float(out_.lines) * lineHeight;
        if (style_.wrapWidth > 0) out_.size.x = style_.wrapWidth;
        // Lines were laid flush left; shift each by its share of the spare width.
        if (style_.alignX > 0)
            for (size_t i = 0; i < out_.glyphs.size(); ++i) {
                // In a block 100 wide, a line of 60 has 40 to spare and moves 20 right when
                // centred.
                const float spare = out_.size.x - lineWidths_[lineOf_[i]];
                out_.glyphs[i].min.x += spare * style_.alignX;
                out_.glyphs[i].max.x += spare * style_.alignX;
            }
    }

private:
    void push(Item item) {
        item.x = pen_;
        // A space never starts a new line; it may hang over the edge. An empty line takes its
        // first item however wide, or breaking would not get anywhere.
        if (style_.wrapWidth > 0 && pen_ + item.advance > style_.wrapWidth && !line_.empty() && !item.space) {
            // Carry the word being written to the next line; a word wider than the line breaks anywhere.
            size_t cut = line_.size();
            while (cut > 0 && !line_[cut - 1].space) --cut;
            std::vector<Item> carried;
            // With no space in the line, cut is 0 and nothing is carried: the line breaks just
            // before the new item.
            if (cut > 0) carried.assign(line_.begin() + std::ptrdiff_t(cut), line_.end()), line_.resize(cut);
            breakLine();
            for (Item& c : carried) c.x = pen_, pen_ += c.advance, line_.push_back(c);
            item.x = pen_;
        }
        pen_ += item.advance;
        line_.push_back(item);
    }

    void breakLine() {
        flush();
        pen_ = 0;
    }

    void flush() {
        // Trailing spaces take no width when aligning.
        float width = 0;
        for (const Item& i : line_)
            if (!i.space) width = i.x + i.advance;
        const float top = float(out_.lines) * style_.size * UiFont::kLineSpacing;
        for (const Item& i : line_) {
            LaidGlyph g;
            if (i.glyph) {
                // The pen has already counted this glyph's advance, so leaving out its box keeps
                // the gap.
                if (!i.glyph->Visible) continue;
                g.min = {i.x + i.glyph->X0 * scale_, top + i.glyph->Y0 * scale_};
                g.max = {i.x + i.glyph->X1 * scale_, top + i.glyph->Y1 * scale_};
                g.uvMin = {i.glyph->U0, i.glyph->V0};
                g.uvMax = {i.glyph->U1, i.glyph->V1};
            } else {
                g.min = {i.x, top};
                g.max = {i.x + i.advance, top + style_.size};
                g.uvMin = {0, 0};
                g.uvMax = {1, 1};
                g.sprite = i.sprite;
            }
            out_.glyphs.push_back(g);
            // Kept in step with out_.glyphs, since finish() looks up a glyph's line by the same
            // index.
            lineOf_.push_back(size_t(out_.lines));
        }
        lineWidths_.push_back(width);
        out_.size.x = std::max(out_.size.x, width);
        ++out_.lines;
        line_.clear();
    }

    const ImFont& face_;
    float scale_;
    const TextStyle& style_;
    TextLayout& out_;
    std::vector<Item> line_;
    std::vector<float> lineWidths_;
    std::vector<size_t> lineOf_;
    float pen_ = 0;
};

} // namespace

void layoutText(std::string_view text, const UiFont& font, const TextStyle& style, TextLayout& out) {
    out.glyphs.clear();
    out.size = engine::Vec2(0);
    out.lines = 0;
    if (text.empty() || style.size <= 0) return;
    LineBuilder lines(font, style, out);
    auto addText = [&](std::string_view run) {
        for (size_t at = 0; at < run.size();) lines.add(nextCodepoint(run, at));
    };
    if (style.inlineSprites)
        engine::forEachInlineRun(text, [&](const engine::InlineRun& r) {
            if (r.spriteIndex >= 0) lines.addSprite(r.spriteIndex);
            else addText(r.text);
        });
    else
        addText(text);
    lines.finish();
}

engine::Vec2 alignmentFractions(engine::TextAlignment a) {
    const int i = int(a);
    // Relies on the enum running left to right, three to a row, top row first: value 5 gives {1,
    // 0.5}, right and middle.
    return {float(i % 3) * 0.5f, float(i / 3) * 0.5f};
}

} // namespace window
