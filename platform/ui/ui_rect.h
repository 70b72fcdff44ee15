#pragma once
// Layout of a UI element inside its parent's rectangle, in the usual anchor terms:
//   the anchors mark a sub-rectangle of the parent (as fractions of it);
//   the element's size is that sub-rectangle's size plus sizeDelta;
//   its pivot (a fraction of its own size) sits at anchoredPosition from the anchors' point.
// Equal anchors pin the element to a point of the parent with a fixed size; anchors (0, 0) and
// (1, 1) stretch it with the parent. Coordinates grow right and up, with the origin at the
// bottom left, as screen points and touches do. Object scale and rotation play no part.
#include "platform/engine/engine.h"

namespace engine {

class Canvas;

struct Rect2D {
    Vec2 min{0};
    Vec2 size{0};
    Vec2 max() const { return min + size; }
    Vec2 center() const { return min + size * 0.5f; }
    bool contains(Vec2 p) const { return p.x >= min.x && p.y >= min.y && p.x <= min.x + size.x && p.y <= min.y + size.y; }
};

class UiRect : public Component {
public:
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 anchoredPosition{0, 0};
    Vec2 sizeDelta{100, 100};

    // The element's rectangle in its root canvas's units (reference pixels on a scaling canvas).
    // Without a canvas above it, the screen is its parent and a unit is a pixel.
    Rect2D canvasRect(Vec2 screenSize) const;
    // The same in screen pixels; for a world-space canvas, in the canvas's own units.
    Rect2D screenRect(Vec2 screenSize) const;
    bool containsScreenPoint(Vec2 point, Vec2 screenSize) const { return screenRect(screenSize).contains(point); }

    // The outermost canvas above this element (or on it), or null.
    const Canvas* rootCanvas() const;

    static void bind(engine::TypeBuilder<UiRect>& t);

private:
    Rect2D placeIn(const Rect2D& parent) const;
};

} // namespace engine
