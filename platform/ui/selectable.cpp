/*
 * Turns clicks into events for buttons and toggles. A click passes the interactivity test first; a
 * toggle then goes through setIsOn, which keeps its graphic in step with the state.
 */
#include "platform/ui/selectable.h"
#include "platform/engine/reflect.h"

namespace engine {

bool Button::click() {
    if (!isInteractive()) return false;
    onClick.fire();
    return true;
}

void Toggle::showState() {
    if (Graphic* g = graphic.get()) g->setEnabled(isOn_);
}

void Toggle::setIsOnWithoutNotify(bool on) {
    isOn_ = on;
    showState();
}

void Toggle::setIsOn(bool on) {
    if (loading()) {
        // The graphic reference may not be loaded yet, so showing the state is left to settle().
        isOn_ = on;
        return;
    }
    if (on == isOn_) return;
    // State and graphic change before the event, so a listener that reads isOn() sees the new
    // value.
    setIsOnWithoutNotify(on);
    onValueChanged.fire(on);
}

bool Toggle::click() {
    if (!isInteractive()) return false;
    setIsOn(!isOn_);
    return true;
}

void Selectable::bind(engine::TypeBuilder<Selectable>& t) {
    t.field("interactable", &Selectable::interactable).field("targetGraphic", &Selectable::targetGraphic)
     .field("normalColor", &Selectable::normalColor).field("disabledColor", &Selectable::disabledColor);
}

void Button::bind(engine::TypeBuilder<Button>& t) {
    t.field("onClick", &Button::onClick).method("click", &Button::click);
}

void Toggle::bind(engine::TypeBuilder<Toggle>& t) {
    t.field("onValueChanged", &Toggle::onValueChanged).field("graphic", &Toggle::graphic).method("click", &Toggle::click);
    propertyField(t, "isOn", &Toggle::isOn, &Toggle::setIsOn);
}

} // namespace engine
