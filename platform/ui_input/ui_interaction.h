#pragma once
// The player's fingers and mouse on the UI: which widget a point lands on (the topmost picture
// or widget that catches touches, handed to the widget it belongs to), and what pressing,
// dragging and letting go there does: a button clicks when released over itself, a toggle
// flips, a slider follows the finger, a drop-down opens its list and takes a choice, a text
// input takes the typed text until Return or a press elsewhere.
#include "platform/ui_input/ui_action.h"
#include "platform/ui_input/ui_state.h"

#include <string>
#include <unordered_map>

namespace ui_input {

class UiInteraction {
public:
    // Points are screen pixels with the origin at the bottom left; a pointer is the mouse or a finger.
    void pointerDown(engine::World& world, int pointer, engine::Vec2 p, engine::Vec2 screen);
    void pointerMove(engine::World& world, int pointer, engine::Vec2 p, engine::Vec2 screen);
    void pointerUp(engine::World& world, int pointer, engine::Vec2 p, engine::Vec2 screen);

    // Text entry into the input being edited.
    void typeText(const std::string& utf8);
    void backspace();
    void submit();
    bool editingText() const { return state_.editing.get() != nullptr; }

    // The widget under a point, or null (nothing there, or a picture that only blocks).
    static engine::Selectable* widgetAt(engine::World& world, engine::Vec2 p, engine::Vec2 screen);

    // Lets go of everything: a new world, or the window lost focus.
    void reset();
    void setCaretVisible(bool on) { state_.caretVisible = on; }
    const UiState& state() const { return state_; }
    // Unset: none. Told of each press, move, text and release before it is handled.
    void setObserver(UiObserver* observer) { observer_ = observer; }

private:
    void dragSlider(engine::Slider& s, engine::Vec2 p, engine::Vec2 screen);
    void stopEditing();
    void heldChanged();
    void tell(UiActionKind kind, int pointer = 0, engine::Vec2 p = engine::Vec2(0), engine::Vec2 screen = engine::Vec2(0),
              const std::string& text = {});

    UiState state_;
    std::unordered_map<int, engine::Ref<engine::Selectable>> held_;
    UiObserver* observer_ = nullptr;
};

} // namespace ui_input
