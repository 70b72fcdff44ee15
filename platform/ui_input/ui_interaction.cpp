/*
 * Finds the widget under a point and carries presses, drags, releases and typed text through to
 * it. Hit testing gathers the screen canvases in drawing order and searches them backwards, so
 * what is drawn last is met first. A press puts the widget in held_ under its pointer, moves drag
 * a held slider, and a release over the same widget clicks it, opens its list or starts editing.
 * What the drawing needs to show is kept in state_. Each input is told to the observer before it
 * changes anything.
 */
#include "platform/ui_input/ui_interaction.h"

#include <algorithm>
#include <vector>

namespace ui_input {

using engine::Vec2;

namespace {

bool live(const engine::Component* c) { return c && c->enabled() && !c->removed(); }

struct Candidate {
    const engine::SceneObject* object;
    engine::Rect2D rect;
};

// Everything that catches a touch, in drawing order (the last one is on top).
class HitList {
public:
    explicit HitList(Vec2 screen) : screen_(screen) {}

    void canvas(const engine::SceneObject& root) { visit(root); }
    const std::vector<Candidate>& items() const { return items_; }

private:
    void visit(const engine::SceneObject& o) {
        // An inactive or removed object hides its whole subtree from touches, while one that
        // merely lacks a live UiRect is left out itself and its children are still visited.
        if (o.removed() || !o.activeSelf()) return;
        if (const engine::UiRect* ui = o.getComponent<engine::UiRect>(); live(ui)) {
            bool catches = false;
            for (const auto& c : o.components()) {
                if (!live(c.get())) continue;
                // A graphic catches touches by its raycastTarget flag, a selectable by being
                // there; one live component that catches is enough for the object.
                if (auto* g = dynamic_cast<const engine::Graphic*>(c.get())) catches |= g->raycastTarget;
                else if (dynamic_cast<const engine::Selectable*>(c.get())) catches = true;
            }
            if (catches) items_.push_back({&o, ui->screenRect(screen_)});
        }
        // Children are added after their parent, so the backward search tries them before it.
        for (const engine::SceneObject* child : o.children()) visit(*child);
    }
    Vec2 screen_;
    std::vector<Candidate> items_;
};

void findScreenCanvases(const engine::SceneObject& o, std::vector<const engine::Canvas*>& out) {
    if (o.removed() || !o.activeSelf()) return;
    if (const engine::Canvas* c = o.getComponent<engine::Canvas>(); live(c)) {
        // Nested canvases belong to their root's tree.
        if (c->renderMode == engine::CanvasMode::ScreenSpace) out.push_back(c);
        // The search stops at a live canvas of whatever mode, so a screen canvas nested under one
        // of another mode is not listed.
        return;
    }
    for (const engine::SceneObject* child : o.children()) findScreenCanvases(*child, out);
}

// In drawing order, as the renderer draws them: by sort order, then scene order.
void screenCanvases(engine::World& world, std::vector<const engine::Canvas*>& out) {
    for (const auto& o : world.objects())
        if (!o->parent()) findScreenCanvases(*o, out);
    // The sort has to be stable: canvases with equal sortOrder keep their scene order, which
    // decides the one on top.
    std::stable_sort(out.begin(), out.end(), [](auto* a, auto* b) { return a->sortOrder < b->sortOrder; });
}

// Looks on the object itself, then up through its parents, so a press on a label inside a button
// gives the button. A widget that is live but not interactive is still returned, and callers check
// isInteractive themselves.
engine::Selectable* selectableOf(const engine::SceneObject* o) {
    for (; o; o = o->parent())
        for (const auto& c : o->components())
            if (auto* s = dynamic_cast<engine::Selectable*>(c.get()); s && live(s)) return s;
    return nullptr;
}

} // namespace

engine::Selectable* UiInteraction::widgetAt(engine::World& world, Vec2 p, Vec2 screen) {
    std::vector<const engine::Canvas*> canvases;
    screenCanvases(world, canvases);
    for (auto c = canvases.rbegin(); c != canvases.rend(); ++c) {
        HitList hits(screen);
        hits.canvas((*c)->object());
        // The first rectangle hit settles the search, even if it belongs to no widget; that is how
        // a plain picture blocks the widgets beneath it.
        for (auto it = hits.items().rbegin(); it != hits.items().rend(); ++it)
            if (it->rect.contains(p)) return selectableOf(it->object);
    }
    return nullptr;
}

void UiInteraction::tell(UiActionKind kind, int pointer, Vec2 p, Vec2 screen, const std::string& text) {
    if (observer_) observer_->uiAction({kind, pointer, p, screen, text});
}

void UiInteraction::pointerDown(engine::World& world, int pointer, Vec2 p, Vec2 screen) {
    tell(UiActionKind::PointerDown, pointer, p, screen);
    if (engine::Dropdown* open = state_.openDropdown.get()) {
        // An open list takes the next press whatever it lands on: a row chooses, elsewhere closes.
        const auto rows = dropdownRows(*open, screen);
        for (size_t i = 0; i < rows.size(); ++i)
            if (rows[i].contains(p) && open->isInteractive()) open->setValue(int(i));
        // Returning before held_ is touched means this press adds no widget for its release to
        // click.
        state_.openDropdown = nullptr;
        return;
    }
    engine::Selectable* widget = widgetAt(world, p, screen);
    // Comes before the interactive check, so a press on empty space or on a disabled widget ends
    // the editing too. A press on the field being edited keeps it going.
    if (state_.editing.get() && widget != state_.editing.get()) stopEditing();
    if (!widget || !widget->isInteractive()) return;
    held_[pointer] = widget;
    heldChanged();
    // The slider jumps to the pressed point at once, without waiting for a move.
    if (auto* s = dynamic_cast<engine::Slider*>(widget)) dragSlider(*s, p, screen);
}

void UiInteraction::pointerMove(engine::World&, int pointer, Vec2 p, Vec2 screen) {
    tell(UiActionKind::PointerMove, pointer, p, screen);
    auto it = held_.find(pointer);
    if (it == held_.end()) return;
    // No hit test here: a held slider keeps following a finger that has slid off it.
    if (auto* s = dynamic_cast<engine::Slider*>(it->second.get())) dragSlider(*s, p, screen);
}

void UiInteraction::pointerUp(engine::World& world, int pointer, Vec2 p, Vec2 screen) {
    tell(UiActionKind::PointerUp, pointer, p, screen);
    auto it = held_.find(pointer);
    if (it == held_.end()) return;
    engine::Selectable* widget = it->second.get();
    // The widget was read out first because erasing destroys the entry. With the entry gone before
    // the click, the pressed state no longer counts this pointer while the click runs.
    held_.erase(it);
    heldChanged();
    // Letting go elsewhere is a change of mind, as on a phone.
    if (!widget || !widget->isInteractive() || widgetAt(world, p, screen) != widget) return;
    if (auto* b = dynamic_cast<engine::Button*>(widget)) b->click();
    else if (auto* t = dynamic_cast<engine::Toggle*>(widget)) t->click();
    else if (auto* d = dynamic_cast<engine::Dropdown*>(widget)) {
        // A drop-down without options stays shut, as an open list would have no rows and would
        // still eat the next press.
        if (!d->options.empty()) state_.openDropdown = d;
    } else if (auto* f = dynamic_cast<engine::InputField*>(widget)) state_.editing = f;
}

void UiInteraction::dragSlider(engine::Slider& s, Vec2 p, Vec2 screen) {
    const engine::UiRect* ui = s.object().getComponent<engine::UiRect>();
    if (!ui || !s.isInteractive()) return;
    const engine::Rect2D r = ui->screenRect(screen);
    // Guards the division below. For a slider 200 wide starting at x 100, a point at x 150 gives
    // 0.25, and points past either end clamp to 0 or 1.
    if (r.size.x <= 0) return;
    s.setNormalizedValue(std::clamp((p.x - r.min.x) / r.size.x, 0.f, 1.f));
}

void UiInteraction::typeText(const std::string& utf8) {
    tell(UiActionKind::Type, 0, Vec2(0), Vec2(0), utf8);
    if (engine::InputField* f = state_.editing.get()) f->type(utf8);
}

void UiInteraction::backspace() {
    tell(UiActionKind::Backspace);
    engine::InputField* f = state_.editing.get();
    if (!f || !f->isInteractive() || f->text().empty()) return;
    std::string t = f->text();
    // The empty check above keeps this from wrapping below zero. For the two UTF-8 bytes C3 A9,
    // cut starts on A9, a continuation byte, and steps back to C3, so the whole character goes.
    size_t cut = t.size() - 1;
    while (cut > 0 && (static_cast<unsigned char>(t[cut]) & 0xC0) == 0x80) --cut; // back to the character's first byte
    t.resize(cut);
    f->setText(std::move(t));
}

void UiInteraction::submit() {
    tell(UiActionKind::Submit);
    stopEditing();
}

void UiInteraction::stopEditing() {
    if (engine::InputField* f = state_.editing.get()) f->endEdit();
    state_.editing = nullptr;
}

// Rebuilds state_.pressed from held_ after an entry is added or erased, so when one finger lets go
// another's widget can still show as held, and with none left it is null.
void UiInteraction::heldChanged() {
    // The picture shows the press of the most recent pointer still holding a widget.
    state_.pressed = nullptr;
    for (auto& [id, w] : held_)
        if (w.get()) state_.pressed = w;
}

void UiInteraction::reset() {
    tell(UiActionKind::Release);
    held_.clear();
    // Editing is dropped here without the endEdit call that stopEditing makes; the open list and
    // the caret flag are cleared with it.
    state_ = {};
}

} // namespace ui_input
