#include "platform/ui/selectable.h"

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
        isOn_ = on;
        return;
    }
    if (on == isOn_) return;
    setIsOnWithoutNotify(on);
    onValueChanged.fire(on);
}

bool Toggle::click() {
    if (!isInteractive()) return false;
    setIsOn(!isOn_);
    return true;
}

} // namespace engine
