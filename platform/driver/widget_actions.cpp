#include "platform/driver/widget_actions.h"

#include "platform/driver/driver_error.h"
#include "platform/ui/ui.h"

namespace driver {

namespace {
void requireActive(engine::SceneObject& o, const char* what) {
    if (!o.activeInHierarchy()) throw DriverError(std::string(what) + " \"" + o.name() + "\" is not active: a player cannot reach it");
}
} // namespace

void clickButton(engine::SceneObject& o) {
    // Both click as the widget does for a player: only while interactive.
    if (auto* button = o.getComponent<engine::Button>()) {
        requireActive(o, "button");
        button->click();
    } else if (auto* toggle = o.getComponent<engine::Toggle>()) {
        requireActive(o, "toggle");
        toggle->click();
    } else {
        throw DriverError("object \"" + o.name() + "\" has no Button (or Toggle) to click");
    }
}

void typeText(engine::SceneObject& o, const std::string& text) {
    auto* field = o.getComponent<engine::InputField>();
    if (!field) throw DriverError("object \"" + o.name() + "\" has no InputField to type into");
    requireActive(o, "text input");
    // A player replaces the text and finishes editing; a field that is not interactive takes nothing.
    if (!field->isInteractive()) return;
    field->setText(text);
    field->endEdit();
}

} // namespace driver
