// Text laid out with the built-in font, and widgets turned into triangles: what a player reads
// and where it lands on the screen.
#include "platform/window/text_layout.h"
#include "platform/window/ui_builder.h"
#include "tests/window/window_world.h"

#include <cmath>

namespace window::testing {
namespace {

using engine::Rect2D;
using engine::Vec2;

// Checks text layout and UI drawing by looking at the geometry they produce, without opening a
// window. The first fixture lays out strings directly and inspects line counts and glyph
// rectangles. The second builds a canvas of widgets, turns it into a vertex batch and measures
// that batch in screen pixels, with y growing upward. Most expected values follow from the screen
// being twice the canvas's 800 x 600 units, with elements pinned to its centre at pixel (800,
// 600).
struct Text : ::testing::Test {
    UiFont font;
    TextLayout layout;
    // Returns a copy of the shared `layout`, so a result kept in a local variable survives the
    // next call and two layouts can be compared.
    TextLayout lay(std::string_view text, TextStyle style) {
        layoutText(text, font, style, layout);
        return layout;
    }
};

TEST_F(Text, WrapsAtWordsBreaksLongWordsAndAlignsEachLine) {
    TextStyle style;
    style.size = 26; // the font at twice its design size: every glyph advances 14 pixels
    const float advance = UiFont::glyph(font.faceFor(26), 'A').AdvanceX;
    ASSERT_FLOAT_EQ(advance, 14);

    TextLayout one = lay("GARAGE", style);
    EXPECT_EQ(one.lines, 1);
    EXPECT_FLOAT_EQ(one.size.x, 6 * advance);
    EXPECT_FLOAT_EQ(one.size.y, 26 * UiFont::kLineSpacing);

    style.wrapWidth = 10 * advance; // ten letters a line
    // Adding CAR to the first line would take 12 letters' width, over the limit of ten, so the
    // break falls before it. With spaces left out of the glyph list, BUYTHIS fills indexes 0 to 6
    // and the C of CAR is glyph 7.
    TextLayout wrapped = lay("BUY THIS CAR NOW", style);
    EXPECT_EQ(wrapped.lines, 2) << "\"BUY THIS\" then \"CAR NOW\": a word never splits while it fits a line";
    EXPECT_EQ(wrapped.glyphs.size(), 13u) << "spaces draw nothing";
    EXPECT_FLOAT_EQ(wrapped.glyphs[7].min.y, wrapped.glyphs[0].min.y + 26 * UiFont::kLineSpacing) << "C starts line two";
    EXPECT_FLOAT_EQ(wrapped.glyphs[7].min.x, wrapped.glyphs[0].min.x);

    EXPECT_EQ(lay("ABCDEFGHIJKLMNOPQRST", style).lines, 2) << "a word longer than the line breaks where it must";
    EXPECT_EQ(lay("ONE\nTWO\n\nFOUR", style).lines, 4) << "every line break counts, an empty line too";

    // Centred: "CAR NOW" (7 letters) sits 1.5 letters in from either side of the ten-letter line.
    style.alignX = 0.5f;
    TextLayout centred = lay("BUY THIS CAR NOW", style);
    EXPECT_FLOAT_EQ(centred.glyphs[7].min.x - wrapped.glyphs[7].min.x, 1.5f * advance);
    style.alignX = 1;
    // The seven letters of "CAR NOW" leave three of the ten columns free, and right alignment puts
    // them all on the left, so the last glyph moves by 3 advances.
    TextLayout right = lay("BUY THIS CAR NOW", style);
    EXPECT_FLOAT_EQ(right.glyphs.back().max.x - wrapped.glyphs.back().max.x, 3 * advance);
}

TEST_F(Text, TurkishLettersReadAsTheirPlainLettersAndBrokenBytesAsAMark) {
    const ImFont& face = font.faceFor(13);
    // Comparing addresses proves that both codepoints resolve to the same glyph entry, not merely
    // to two that look alike.
    EXPECT_EQ(&UiFont::glyph(face, 0x011F), &UiFont::glyph(face, 'g')) << "ğ";
    EXPECT_EQ(&UiFont::glyph(face, 0x0131), &UiFont::glyph(face, 'i')) << "ı";
    EXPECT_EQ(&UiFont::glyph(face, 0x015E), &UiFont::glyph(face, 'S')) << "Ş";
    EXPECT_NE(&UiFont::glyph(face, 0x00FC), &UiFont::glyph(face, 'u')) << "ü is in the font itself";

    struct Case {
        std::string bytes;
        std::vector<uint32_t> codepoints;
    };
    // In the first case 0xC4 0x9F decodes as (0x04 << 6) | 0x1F = 0x11F. A lead byte without its
    // continuation yields one 0xFFFD and leaves the following 'x' to be read by itself. The last
    // case spells A as \x41 because a plain A after \xFF would be taken as another hex digit of
    // the escape.
    for (const Case& c : {Case{"a\xC4\x9F", {'a', 0x011F}}, Case{"\xE2\x82\xAC!", {0x20AC, '!'}}, Case{"\xC4", {0xFFFD}},
                          Case{"\xC4x", {0xFFFD, 'x'}}, Case{"\xFF\x41", {0xFFFD, 'A'}}}) {
        std::vector<uint32_t> got;
        // The loop has no step of its own: `nextCodepoint` moves `at` forward, so it has to
        // consume at least one byte even on malformed input or the loop would not end.
        for (size_t at = 0; at < c.bytes.size();) got.push_back(nextCodepoint(c.bytes, at));
        EXPECT_EQ(got, c.codepoints) << c.bytes;
    }
}

TEST_F(Text, PicturesTakeOneLineHeightInThreeDimensionalText) {
    TextStyle style;
    style.size = 13;
    style.inlineSprites = true;
    TextLayout badge = lay("<sprite=2> Ali", style);
    // One picture plus the three letters of "Ali"; the space adds no glyph.
    ASSERT_EQ(badge.glyphs.size(), 4u);
    EXPECT_EQ(badge.glyphs[0].sprite, 2);
    EXPECT_FLOAT_EQ(badge.glyphs[0].max.x - badge.glyphs[0].min.x, 13);
    EXPECT_EQ(badge.glyphs[1].sprite, -1);
    style.inlineSprites = false;
    EXPECT_EQ(lay("<sprite=2>", style).glyphs.size(), 10u) << "ordinary text shows the tag as written";
}

// Member order matters: `font` is constructed before the `builder` that is given it. `root` can
// call canvas() in its initialiser because the WindowWorld base, and so its world, is already
// built by then.
struct Drawing : WindowWorld, ::testing::Test {
    UiFont font;
    UiBuilder builder{font};
    UiBatch batch;
    engine::SceneObject& root = canvas();
    const Vec2 screen{1600, 1200}; // two pixels a unit

    // The screen area the batch covers, from its vertices.
    static Rect2D bounds(const UiBatch& b, size_t firstVertex = 0) {
        // The limits start inverted so that the first vertex replaces both. An empty batch would
        // therefore give a negative size, not a zero one.
        Vec2 lo(1e9f), hi(-1e9f);
        for (size_t i = firstVertex; i < b.vertices.size(); ++i) lo = glm::min(lo, b.vertices[i].position), hi = glm::max(hi, b.vertices[i].position);
        return {lo, hi - lo};
    }
    void build(const ui_input::UiState& state = {}) {
        // Clearing first makes vertex indexes and bounds refer to this build alone, so a test can
        // change a widget and build again.
        batch.clear();
        builder.build(*root.getComponent<engine::Canvas>(), screen, state, batch);
    }
};

TEST_F(Drawing, ImagesFillTheirRectangleScaledToTheScreenAndByTheirFillAmount) {
    auto& bar = element("Fuel", root, {0, 0}, {200, 20}).addComponent<engine::Image>();
    bar.sprite = world.assets().get<engine::Sprite>("sprite/solid/#ff8800");
    bar.color = {1, 1, 1, 0.5f};
    build();
    ASSERT_EQ(batch.vertices.size(), 4u);
    Rect2D r = bounds(batch);
    // 200 x 20 units become 400 x 40 pixels around (800, 600), which puts the lower left corner at
    // (800 - 200, 600 - 20).
    EXPECT_EQ(r.min, Vec2(600, 580));
    EXPECT_EQ(r.size, Vec2(400, 40));
    EXPECT_EQ(batch.runs.size(), 1u);
    EXPECT_EQ(batch.runs[0].texture, bar.sprite->texture);
    // Alpha sits in the top byte of the packed colour, and 0.5 * 255 = 127.5 is rounded up to 128.
    EXPECT_EQ(batch.vertices[0].rgba >> 24, 128u) << "the image's own colour tints it";

    bar.fillMethod = engine::ImageFill::Horizontal;
    bar.setFillAmount(0.25f);
    build();
    r = bounds(batch);
    EXPECT_EQ(r.size, Vec2(100, 40)) << "a quarter, from the left";
    bar.fillMethod = engine::ImageFill::Vertical;
    // The fill amount is still 0.25 from the horizontal case, so 40 pixels of height shrink to 10
    // while the bottom edge stays at 580.
    build();
    EXPECT_EQ(bounds(batch).size, Vec2(400, 10)) << "a quarter, from the bottom";
    EXPECT_EQ(bounds(batch).min.y, 580);
    bar.fillMethod = engine::ImageFill::Radial;
    bar.setFillAmount(0.5f);
    build();
    r = bounds(batch);
    EXPECT_NEAR(r.min.x, 800, 1e-3) << "half a dial clockwise from the top is the right half";
    EXPECT_NEAR(r.size.x, 200, 1e-3);
    bar.setFillAmount(0);
    build();
    // A zero fill must add no geometry at all, not a quad of zero area.
    EXPECT_TRUE(batch.empty());
}

TEST_F(Drawing, TextLandsInsideItsRectangleByItsAlignment) {
    engine::SceneObject& o = element("Money", root, {0, 0}, {300, 100});
    auto& text = o.addComponent<engine::Text>();
    text.text = "1000";
    text.fontSize = 13; // 26 pixels on this screen
    const Rect2D rect = o.getComponent<engine::UiRect>()->screenRect(screen);
    struct Case {
        engine::TextAlignment alignment;
        bool left, top; // flush with the rectangle's left edge, its top edge
    };
    for (Case c : {Case{engine::TextAlignment::UpperLeft, true, true}, Case{engine::TextAlignment::LowerRight, false, false}}) {
        // The rectangle is 600 x 200 pixels and four characters at 14 pixels each are about 56
        // wide. A gap under 10 pixels thus tells flush from opposite: text on the right starts
        // over 500 pixels from the left edge.
        text.alignment = c.alignment;
        build();
        const Rect2D r = bounds(batch);
        EXPECT_TRUE(rect.contains(r.min) && rect.contains(r.max())) << int(c.alignment);
        EXPECT_EQ(c.left, r.min.x - rect.min.x < 10) << int(c.alignment);
        EXPECT_EQ(c.top, rect.max().y - r.max().y < 10) << int(c.alignment);
    }
    text.alignment = engine::TextAlignment::MiddleCenter;
    build();
    EXPECT_NEAR(bounds(batch).center().x, rect.center().x, 2);
    EXPECT_NEAR(bounds(batch).center().y, rect.center().y, 6);
}

TEST_F(Drawing, AHeldOrLockedButtonTintsItsPicture) {
    auto& button = widget<engine::Button>("Buy", root, {0, 0}, {100, 40});
    // Red is the lowest byte. The lambda reads the batch when called, so it reports the latest
    // build, and `at` throws if that build drew nothing.
    auto red = [&] { return batch.vertices.at(0).rgba & 0xFF; };
    build();
    EXPECT_EQ(red(), 255u);
    ui_input::UiState held;
    held.pressed = &button;
    build(held);
    EXPECT_EQ(red(), uint32_t(std::lround(255 * ui_input::kPressedShade)));
    button.interactable = false;
    // `held` still names the button as pressed, so this build has both states at once and shows
    // which one wins.
    build(held);
    EXPECT_EQ(red(), uint32_t(std::lround(255 * button.disabledColor.r))) << "locked: the disabled colour, pressed or not";
}

TEST_F(Drawing, TypedTextAndAChosenOptionStandOutFromTheirBox) {
    // Relative luminance as WCAG defines it: each channel is converted from sRGB to linear light,
    // then weighted. Alpha is ignored.
    auto luminance = [](uint32_t rgba) {
        auto channel = [&](int shift) {
            const double v = double((rgba >> shift) & 0xFF) / 255;
            return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(0) + 0.7152 * channel(8) + 0.0722 * channel(16);
    };
    // The ratio runs from 1 for equal colours to 1.05 / 0.05 = 21 for black on white. Taking max
    // and min makes the argument order irrelevant.
    auto contrast = [&](uint32_t a, uint32_t b) {
        const double la = luminance(a), lb = luminance(b);
        return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
    };
    // No single text colour reaches 4.5 against both the white box and the second dark one, so the
    // text colour has to depend on the box behind it.
    for (const engine::Color box : {engine::Color{0.05f, 0.06f, 0.09f, 1}, engine::Color{0.17f, 0.19f, 0.25f, 1}, engine::Color{1, 1, 1, 1}}) {
        SCOPED_TRACE(box.r);
        for (bool dropdown : {false, true}) {
            engine::SceneObject& holder = element("Holder", root, {0, 0}, {200, 40});
            if (dropdown) {
                auto& d = widget<engine::Dropdown>("Region", holder, {0, 0}, {200, 40});
                d.options = {"Europe"};
                d.object().getComponent<engine::Image>()->color = box;
            } else {
                auto& f = widget<engine::InputField>("Name", holder, {0, 0}, {200, 40});
                f.setText("Ana");
                f.object().getComponent<engine::Image>()->color = box;
            }
            build();
            // The box's own quad is the first four vertices. Requiring more proves that text was
            // drawn; otherwise the loop below would pass without checking anything.
            ASSERT_GT(batch.vertices.size(), 4u);
            const uint32_t background = batch.vertices[0].rgba;
            for (size_t i = 4; i < batch.vertices.size(); ++i) EXPECT_GE(contrast(batch.vertices[i].rgba, background), 4.5) << dropdown;
            // Hides this pass's widget so that vertex 0 of the next build belongs to the next box.
            holder.setActive(false);
        }
    }
}

TEST_F(Drawing, AnOpenDropDownListsItsOptionsOverEverything) {
    auto& d = widget<engine::Dropdown>("Quality", root, {0, 0}, {200, 40});
    d.options = {"Low", "High"};
    ui_input::UiState state;
    // Called directly, without the clearing that build() does. The batch is still empty after this
    // call, so the bounds measured later cover the open list alone.
    builder.buildOverlay(screen, state, batch);
    EXPECT_TRUE(batch.empty());
    state.openDropdown = &d;
    builder.buildOverlay(screen, state, batch);
    const Rect2D r = bounds(batch);
    // The box is 80 pixels high around y = 600, so its lower edge is at 560; two rows of 80 then
    // reach down to 400.
    EXPECT_NEAR(r.max().y, 560, 1e-3) << "right below the box";
    EXPECT_NEAR(r.size.y, 160, 1e-3) << "two rows of the box's height";
}

} // namespace
} // namespace window::testing
