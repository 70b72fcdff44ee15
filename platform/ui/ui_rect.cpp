#include "platform/ui/ui_rect.h"

#include "platform/ui/canvas.h"
#include "platform/engine/reflect.h"

namespace engine {

namespace {

Rect2D rootRect(const Canvas* canvas, Vec2 screenSize) {
    if (!canvas) return {Vec2(0), screenSize};
    if (canvas->renderMode == CanvasMode::WorldSpace) {
        // The canvas's own rectangle, around its object's origin at its pivot.
        const UiRect* own = canvas->object().getComponent<UiRect>();
        const Vec2 size = own ? own->sizeDelta : Vec2(0);
        const Vec2 pivot = own ? own->pivot : Vec2(0.5f);
        return {-size * pivot, size};
    }
    return {Vec2(0), screenSize / canvas->scaleFor(screenSize)};
}

// Nearest element above `r` within the root canvas's tree, or null when the root is next.
const UiRect* parentRect(const UiRect& r, const SceneObject* rootObject) {
    if (&r.object() == rootObject) return nullptr;
    for (const SceneObject* p = r.object().parent(); p; p = p->parent()) {
        if (p == rootObject) return nullptr;
        if (const UiRect* pr = p->getComponent<UiRect>()) return pr;
    }
    return nullptr;
}

} // namespace

const Canvas* UiRect::rootCanvas() const {
    const Canvas* found = nullptr;
    for (const SceneObject* o = &object(); o; o = o->parent())
        if (const Canvas* c = o->getComponent<Canvas>()) found = c;
    return found;
}

Rect2D UiRect::placeIn(const Rect2D& parent) const {
    const Vec2 anchorLow = parent.min + parent.size * anchorMin;
    const Vec2 anchorSpan = parent.size * (anchorMax - anchorMin);
    const Vec2 size = anchorSpan + sizeDelta;
    const Vec2 pivotAt = anchorLow + anchorSpan * pivot + anchoredPosition;
    return {pivotAt - size * pivot, size};
}

Rect2D UiRect::canvasRect(Vec2 screenSize) const {
    const Canvas* canvas = rootCanvas();
    const SceneObject* rootObject = canvas ? &canvas->object() : nullptr;
    const Rect2D root = rootRect(canvas, screenSize);
    if (&object() == rootObject) return root;
    // Walk up to the root once, then place each element in its parent on the way down. UI trees
    // are shallow; a fixed stack keeps this free of allocation.
    const UiRect* chain[64];
    int depth = 0;
    for (const UiRect* r = this; r && depth < 64; r = parentRect(*r, rootObject)) chain[depth++] = r;
    Rect2D rect = root;
    for (int i = depth - 1; i >= 0; --i) rect = chain[i]->placeIn(rect);
    return rect;
}

Rect2D UiRect::screenRect(Vec2 screenSize) const {
    const Canvas* canvas = rootCanvas();
    const float scale = canvas ? canvas->scaleFor(screenSize) : 1.f;
    const Rect2D r = canvasRect(screenSize);
    return {r.min * scale, r.size * scale};
}

void UiRect::bind(engine::TypeBuilder<UiRect>& t) {
    t.field("anchorMin", &UiRect::anchorMin).field("anchorMax", &UiRect::anchorMax).field("pivot", &UiRect::pivot)
     .field("anchoredPosition", &UiRect::anchoredPosition).field("sizeDelta", &UiRect::sizeDelta);
}

} // namespace engine
