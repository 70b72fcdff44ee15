/*
 * Walks a canvas's tree of scene objects and turns the live components into triangles in a
 * UiBatch, parents before children so that children lie on top. build sets the screen, the scale
 * and an empty tint table, which visit and the widget methods then rely on. Rectangles have y up
 * while text is laid out with y down; text() turns one into the other. The layout it fills is
 * shared and holds just the last text laid out, which inputField uses to place its caret.
 * buildOverlay is a separate pass for the open dropdown's rows.
 */
#include "platform/window/ui_builder.h"

#include <algorithm>
#include <cmath>

#ifdef CARCITY_WINDOW_MINIMAP
#include "platform/minimap/minimap.h"
#endif

namespace window {

using engine::Color;
using engine::Rect2D;
using engine::Vec2;

namespace {

Color times(const Color& a, const Color& b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }
// Alpha is kept, so a pressed control gets darker without getting more transparent.
Color shade(const Color& c, float k) { return {c.r * k, c.g * k, c.b * k, c.a}; }

const Color kBoxColor{0.96f, 0.96f, 0.96f, 0.95f};
const Color kBoxText{0.12f, 0.12f, 0.14f, 1};
const Color kTrackColor{0.10f, 0.10f, 0.12f, 0.55f};
const Color kFillColor{0.30f, 0.62f, 0.95f, 1};
const Color kHandleColor{0.97f, 0.97f, 0.97f, 1};
const Color kLightText{0.96f, 0.96f, 0.97f, 1};

// Null counts as not live, so the result of a component lookup can be passed straight in.
bool live(const engine::Component* c) { return c && c->enabled() && !c->removed(); }

template <class T> const T* liveComponent(const engine::SceneObject& o) {
    const T* c = o.getComponent<T>();
    return live(c) ? c : nullptr;
}

// A box's text: dark on the light box drawn here, light on a dark picture the scene put behind it.
Color inkOn(const engine::Component& box, bool hasBackground) {
    const engine::Image* back = hasBackground ? liveComponent<engine::Image>(box.object()) : nullptr;
    if (!back) return kBoxText;
    const Color& c = back->color;
    // Rec. 709 luminance of the image's colour, not of its picture's pixels. Pure red gives 0.21
    // and gets light text, pure green 0.72 and gets dark text.
    return 0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b < 0.45f ? kLightText : kBoxText;
}

// The sprite's pixel rectangle as uvs of its texture (v down, as the rows are stored).
void spriteUvs(const engine::Sprite& s, Vec2& uvMin, Vec2& uvMax) {
    // The texture must not be null. The floor of 1 avoids dividing by zero for an empty one.
    const float w = float(std::max(1, s.texture->width)), h = float(std::max(1, s.texture->height));
    // A sprite without a width or height means the whole texture. Otherwise a 64 by 64 sprite at
    // (64, 0) in a 256 by 128 texture gives (0.25, 0) to (0.5, 0.5).
    const bool whole = s.width <= 0 || s.height <= 0;
    uvMin = whole ? Vec2(0) : Vec2(float(s.x) / w, float(s.y) / h);
    uvMax = whole ? Vec2(1) : Vec2(float(s.x + s.width) / w, float(s.y + s.height) / h);
}

} // namespace

Rect2D UiBuilder::rectOf(const engine::UiRect& r) const { return r.screenRect(screen_); }

void UiBuilder::solid(const Rect2D& r, const Color& c, UiBatch& out) {
    out.rect(nullptr, r.min, r.max(), font_.whiteUv(), font_.whiteUv(), c);
}

void UiBuilder::build(const engine::Canvas& canvas, Vec2 screen, const ui_input::UiState& state, UiBatch& out) {
    screen_ = screen;
    scale_ = canvas.scaleFor(screen);
    // The table is keyed by image pointers, so entries from an earlier build must not carry over.
    tints_.clear();
    visit(canvas.object(), state, out);
}

void UiBuilder::visit(const engine::SceneObject& o, const ui_input::UiState& state, UiBatch& out) {
    // An inactive or removed object takes its whole subtree with it. One that merely lacks a live
    // UiRect draws nothing itself, but its children are still visited.
    if (o.removed() || !o.activeSelf()) return;
    const engine::UiRect* ui = liveComponent<engine::UiRect>(o);
    if (ui) {
        const Rect2D r = rectOf(*ui);
        // Widgets first, so the tint of a picture on the same object is known when it is drawn.
        const engine::Selectable* selectable = nullptr;
        // If an object has several live selectables, the last one counts.
        for (const auto& c : o.components())
            if (auto* s = dynamic_cast<const engine::Selectable*>(c.get()); s && live(s)) selectable = s;
        if (selectable)
            if (const engine::Image* target = selectable->targetGraphic.get()) {
                // The target may sit on another object. The tint reaches it if that object is
                // drawn after this point, as a child is.
                const bool held = state.pressed.get() == selectable && selectable->isInteractive();
                tints_[target] = held ? shade(selectable->tint(), ui_input::kPressedShade) : selectable->tint();
            }
        const engine::Image* background = liveComponent<engine::Image>(o);
        if (background) {
            auto tint = tints_.find(background);
            image(*background, r, tint == tints_.end() ? background->color : times(background->color, tint->second), out);
        }
#ifdef CARCITY_WINDOW_MINIMAP
        if (const auto* map = liveComponent<minimap::MiniMap>(o)) miniMap(*map, r, out);
#endif
        if (const auto* text = liveComponent<engine::Text>(o))
            this->text(text->text, r, float(text->fontSize) * scale_, text->alignment, text->color, out);
        // The background pointer is passed as a bool: with a picture from the scene, the widgets
        // leave out their own box or track.
        if (auto* s = dynamic_cast<const engine::Slider*>(selectable)) slider(*s, r, background, out);
        else if (auto* d = dynamic_cast<const engine::Dropdown*>(selectable)) dropdown(*d, r, background, out);
        else if (auto* f = dynamic_cast<const engine::InputField*>(selectable))
            inputField(*f, r, background, state.editing.get() == f, state.caretVisible, out);
    }
    for (const engine::SceneObject* child : o.children()) visit(*child, state, out);
}

void UiBuilder::image(const engine::Image& img, const Rect2D& rect, const Color& color, UiBatch& out) {
    Rect2D r = rect;
    std::shared_ptr<engine::Texture> texture;
    // Without a sprite the uvs stay on the atlas's white pixel and the texture stays null, so the
    // image becomes a plain coloured rectangle.
    Vec2 uvMin = font_.whiteUv(), uvMax = font_.whiteUv();
    if (img.sprite && img.sprite->texture) {
        texture = img.sprite->texture;
        spriteUvs(*img.sprite, uvMin, uvMax);
        if (img.preserveAspect) {
            const engine::Sprite& s = *img.sprite;
            const float aspect = s.width > 0 && s.height > 0 ? float(s.width) / float(s.height)
                                                             : float(s.texture->width) / float(std::max(1, s.texture->height));
            Vec2 size = r.size;
            // Shrinks the side that is too long and keeps the centre. A 2:1 sprite in a 100 by 100
            // box becomes 100 by 50, and the fill below then works on that smaller box.
            if (size.x / std::max(size.y, 1e-6f) > aspect) size.x = size.y * aspect;
            else size.y = size.x / std::max(aspect, 1e-6f);
            r = {r.center() - size * 0.5f, size};
        }
    }
    const float fill = img.fillAmount();
    switch (img.fillMethod) {
    case engine::ImageFill::None:
        out.rect(texture, r.min, r.max(), uvMin, uvMax, color);
        return;
    case engine::ImageFill::Horizontal: // from the left
        if (fill <= 0) return;
        // Box and uvs are cut by the same share, so the picture is uncovered and not squeezed. At
        // a fill of 0.25, a box 200 wide shows the left quarter of the picture in 50 pixels.
        out.rect(texture, r.min, {r.min.x + r.size.x * fill, r.max().y}, uvMin, {uvMin.x + (uvMax.x - uvMin.x) * fill, uvMax.y},
                 color);
        return;
    case engine::ImageFill::Vertical: // from the bottom
        if (fill <= 0) return;
        // uvMin belongs to the top edge, so the cut is made there: with v from 0 to 1, a fill of
        // 0.25 starts at v 0.75 and the bottom stays put.
        out.rect(texture, r.min, {r.max().x, r.min.y + r.size.y * fill}, {uvMin.x, uvMax.y - (uvMax.y - uvMin.y) * fill}, uvMax,
                 color);
        return;
    case engine::ImageFill::Radial: { // clockwise from the top, as a dial fills
        if (fill <= 0) return;
        // A full turn has 48 segments, a multiple of 8, so a full dial has a vertex on each corner
        // of the box. Rounding up gives even the smallest fill one triangle.
        const int segments = std::max(1, int(std::ceil(fill * 48)));
        const Vec2 c = r.center();
        const Vec2 uvC = (uvMin + uvMax) * 0.5f;
        // `turn` is a share of a full circle, 0 at the top and 0.25 at the right. At 0.125 the
        // direction (0.707, 0.707) is stretched to (1, 1), the top right corner.
        auto at = [&](float turn, Vec2& p, Vec2& uv) {
            const float a = turn * 6.2831853f;
            // The unit square's edge in that direction, so the fill covers the corners too.
            Vec2 d(std::sin(a), std::cos(a));
            d /= std::max(std::abs(d.x), std::abs(d.y));
            p = c + d * r.size * 0.5f;
            // d.y changes sign because v runs down the picture while positions run up.
            uv = uvC + Vec2(d.x, -d.y) * (uvMax - uvMin) * 0.5f;
        };
        for (int i = 0; i < segments; ++i) {
            Vec2 p[3], uv[3];
            p[0] = c;
            uv[0] = uvC;
            at(fill * float(i) / float(segments), p[1], uv[1]);
            at(fill * float(i + 1) / float(segments), p[2], uv[2]);
            out.triangle(texture, p, uv, color);
        }
        return;
    }
    }
}

void UiBuilder::text(std::string_view s, const Rect2D& rect, float size, engine::TextAlignment alignment, const Color& color,
                     UiBatch& out) {
    // Returning here leaves layout_ with an earlier text's glyphs; inputField allows for that.
    if (s.empty() || size <= 0 || color.a <= 0) return;
    // align.y is the share of the spare height left above the text. Text 20 high in the middle of
    // a box 100 high starts 40 below the top edge.
    const Vec2 align = alignmentFractions(alignment);
    TextStyle style;
    style.size = size;
    style.wrapWidth = std::max(rect.size.x, size); // room for at least a letter a line
    style.alignX = align.x;
    layoutText(s, font_, style, layout_);
    // The block's top edge in y-up space, and its left edge.
    const float top = rect.max().y - (rect.size.y - layout_.size.y) * align.y;
    const float left = rect.min.x;
    // g.max.y is a glyph's lower edge in the layout, so it gives the box's bottom here. The uvs
    // need no swap, since rect() takes uvMin at the top left.
    for (const LaidGlyph& g : layout_.glyphs)
        out.rect(nullptr, {left + g.min.x, top - g.max.y}, {left + g.max.x, top - g.min.y}, g.uvMin, g.uvMax, color);
}

void UiBuilder::miniMap(const engine::Component& component, const Rect2D& r, UiBatch& out) {
#ifdef CARCITY_WINDOW_MINIMAP
    // The parameter is a plain Component so that the signature also compiles without the minimap.
    // The cast holds because visit passes a MiniMap.
    const auto& map = static_cast<const minimap::MiniMap&>(component);
    const Vec2 c = r.center();
    const float radius = std::min(r.size.x, r.size.y) * 0.5f;
    const Vec2 white[3] = {font_.whiteUv(), font_.whiteUv(), font_.whiteUv()};
    // Without a picture for this map, the markers and the arrow are drawn all the same.
    if (auto it = mapPictures.find(&component); it != mapPictures.end()) out.picture(it->second, r.min, r.max(), {1, 1, 1, 0.92f});
    // Markers: a dot (or the marker's picture) where the object lies, a smaller one on the rim
    // for what is off the map.
    for (const minimap::MapBlip& b : map.blips()) {
        // Positions are scaled by the radius, so a length of 1 lies on the rim of the largest
        // circle that fits the box.
        const Vec2 at = c + b.at * radius;
        const float size = radius * (b.atEdge ? 0.07f : 0.11f);
        const Rect2D box{at - Vec2(size * 0.5f), Vec2(size)};
        const std::shared_ptr<engine::Sprite> icon =
            b.marker->icon.empty() ? nullptr : map.world().assets().get<engine::Sprite>(b.marker->icon);
        if (icon && icon->texture) {
            Vec2 uvMin, uvMax;
            spriteUvs(*icon, uvMin, uvMax);
            out.rect(icon->texture, box.min, box.max(), uvMin, uvMax, b.marker->color);
        } else {
            solid(box, b.marker->color, out);
        }
    }
    // The followed car: an arrow at the centre along its heading (up, when the map turns with it).
    if (map.target.get()) {
        // The heading is in degrees, clockwise from up: 90 makes `ahead` (1, 0), pointing right.
        // `side` is always a quarter turn clockwise from it.
        const float a = map.rotateWithTarget ? 0.f : glm::radians(map.heading);
        const Vec2 ahead(std::sin(a), std::cos(a)), side(ahead.y, -ahead.x);
        const float s = radius * 0.09f;
        const Vec2 p[3] = {c + ahead * (s * 1.4f), c - ahead * s + side * s, c - ahead * s - side * s};
        out.triangle(nullptr, p, white, {1, 0.85f, 0.2f, 1});
    }
#else
    (void)component, (void)r, (void)out;
#endif
}

void UiBuilder::slider(const engine::Slider& s, const Rect2D& r, bool hasBackground, UiBatch& out) {
    const float t = std::clamp(s.normalizedValue(), 0.f, 1.f);
    const float trackHeight = r.size.y * 0.4f;
    const Rect2D track{{r.min.x, r.center().y - trackHeight / 2}, {r.size.x, trackHeight}};
    // The scene's own picture replaces the track, but the filled part and the handle are still
    // drawn over it.
    if (!hasBackground) solid(track, kTrackColor, out);
    const Color tint = s.tint();
    solid({track.min, {track.size.x * t, track.size.y}}, times(kFillColor, tint), out);
    const float handle = std::max(r.size.y, 4.f);
    const float x = r.min.x + r.size.x * t;
    // The handle is centred on the value, so at either end it sticks out by half its width: 5
    // pixels for a slider 20 high.
    solid({{x - handle * 0.25f, r.min.y}, {handle * 0.5f, r.size.y}}, times(kHandleColor, tint), out);
}

void UiBuilder::dropdown(const engine::Dropdown& d, const Rect2D& r, bool hasBackground, UiBatch& out) {
    if (!hasBackground) solid(r, times(kBoxColor, d.tint()), out);
    const float size = r.size.y * 0.5f;
    const float pad = r.size.y * 0.25f;
    const Color ink = inkOn(d, hasBackground);
    // Room is left for a pad on each side and for the arrow. A box of 200 by 40 has an arrow space
    // of 20 and pads of 10, which leaves 160 for the text.
    text(d.selectedText(), {{r.min.x + pad, r.min.y}, {r.size.x - pad * 2 - size, r.size.y}}, size,
         engine::TextAlignment::MiddleLeft, ink, out);
    // A small downward arrow at the right.
    const Vec2 c{r.max().x - pad - size * 0.5f, r.center().y};
    // y runs up, so the two points above the centre are the base and the one below it is the tip.
    const Vec2 p[3] = {{c.x - size * 0.4f, c.y + size * 0.2f}, {c.x + size * 0.4f, c.y + size * 0.2f}, {c.x, c.y - size * 0.3f}};
    const Vec2 uv[3] = {font_.whiteUv(), font_.whiteUv(), font_.whiteUv()};
    out.triangle(nullptr, p, uv, ink);
}

void UiBuilder::inputField(const engine::InputField& f, const Rect2D& r, bool hasBackground, bool editing, bool caret,
                           UiBatch& out) {
    if (!hasBackground) solid(r, times(kBoxColor, f.tint()), out);
    // Follows the box's height up to 40 scaled pixels, so a tall field does not get huge letters.
    const float size = std::min(r.size.y * 0.55f, 40.f * scale_);
    const float pad = r.size.y * 0.2f;
    const Rect2D inner{{r.min.x + pad, r.min.y}, {r.size.x - pad * 2, r.size.y}};
    const Color ink = inkOn(f, hasBackground);
    text(f.text(), inner, size, engine::TextAlignment::MiddleLeft, ink, out);
    if (editing && caret) {
        // After the last glyph of the last line (the layout of the text just drawn).
        float x = inner.min.x;
        // Must come straight after the text() call above, whose glyphs it reads. For an empty
        // field that call lays nothing out and the glyphs are another text's, so the caret stays
        // at the left edge.
        if (!layout_.glyphs.empty() && !f.text().empty()) x += layout_.glyphs.back().max.x + size * 0.1f;
        // At least one pixel wide, so the caret does not vanish at small sizes.
        solid({{x, r.center().y - size * 0.5f}, {std::max(1.f, size * 0.08f), size}}, ink, out);
    }
}

void UiBuilder::buildOverlay(Vec2 screen, const ui_input::UiState& state, UiBatch& out) {
    const engine::Dropdown* d = state.openDropdown.get();
    if (!d || !d->isActiveAndEnabled()) return;
    // The screen is set here but the scale is not, as the rows' text and lines are sized from the
    // rows themselves.
    screen_ = screen;
    const auto rows = ui_input::dropdownRows(*d, screen);
    // Row i shows option i, so there must be no more rows than options.
    for (size_t i = 0; i < rows.size(); ++i) {
        const bool chosen = int(i) == d->value();
        solid(rows[i], chosen ? Color{0.80f, 0.88f, 1.f, 0.98f} : Color{0.98f, 0.98f, 0.98f, 0.98f}, out);
        // A thin line along the row's bottom edge, drawn after the fill so that it stays visible,
        // and never thinner than one pixel.
        solid({rows[i].min, {rows[i].size.x, std::max(1.f, rows[i].size.y * 0.03f)}}, {0.7f, 0.7f, 0.72f, 1}, out);
        const float pad = rows[i].size.y * 0.25f;
        text(d->options[i], {{rows[i].min.x + pad, rows[i].min.y}, {rows[i].size.x - pad * 2, rows[i].size.y}},
             rows[i].size.y * 0.5f, engine::TextAlignment::MiddleLeft, kBoxText, out);
    }
}

} // namespace window
