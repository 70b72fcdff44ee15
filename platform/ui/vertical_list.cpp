/*
 * Lays out child rectangles in a column by rewriting their vertical anchors, pivot and position.
 */
#include "platform/ui/vertical_list.h"

#include "platform/engine/reflect.h"
#include "platform/ui/ui_rect.h"

namespace engine {

void VerticalList::bind(TypeBuilder<VerticalList>& t) {
    t.field("spacing", &VerticalList::spacing).field("padding", &VerticalList::padding)
     .field("skipChildren", &VerticalList::skipChildren).method("arrange", &VerticalList::arrange);
}

void VerticalList::arrange() {
    float top = padding;
    int index = 0;
    for (SceneObject* child : object().children()) {
        // Counts inactive children too, so skipChildren refers to places in the child list.
        if (index++ < skipChildren) continue;
        if (!child->activeSelf() || child->removed()) continue;
        auto* rect = child->getComponent<UiRect>();
        if (!rect) continue;
        // Equal vertical anchors make the height exactly sizeDelta.y, which the running offset
        // relies on; x values stay as they were.
        rect->anchorMin = {rect->anchorMin.x, 1};
        rect->anchorMax = {rect->anchorMax.x, 1};
        rect->pivot = {rect->pivot.x, 1};
        rect->anchoredPosition = {rect->anchoredPosition.x, -top};
        // With padding 8, spacing 8 and heights of 30, the tops lie at -8, -46 and -84.
        top += rect->sizeDelta.y + spacing;
    }
}

} // namespace engine
