/*
 * Lays out a drop-down's rows from the box's own screen rectangle, each row as large as the box.
 */
#include "platform/ui_input/ui_state.h"

namespace ui_input {

using engine::Rect2D;
using engine::Vec2;

std::vector<Rect2D> dropdownRows(const engine::Dropdown& d, Vec2 screen) {
    std::vector<Rect2D> rows;
    const engine::UiRect* ui = d.object().getComponent<engine::UiRect>();
    if (!ui) return rows;
    const Rect2D box = ui->screenRect(screen);
    const float h = box.size.y;
    const float listHeight = h * float(d.options.size());
    // A box 40 high at y 100 with 5 options needs 200 below and has 100, so the list goes above if
    // 140 + 200 fits the screen. If neither side fits, it stays below.
    const bool above = box.min.y - listHeight < 0 && box.max().y + listHeight <= screen.y;
    for (size_t i = 0; i < d.options.size(); ++i) {
        const float top = above ? box.max().y + listHeight - h * float(i) : box.min.y - h * float(i);
        rows.push_back({{box.min.x, top - h}, {box.size.x, h}});
    }
    return rows;
}

} // namespace ui_input
