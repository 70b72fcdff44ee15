#include "platform/driver/widget_actions.h"

#include "platform/driver/driver_error.h"

namespace driver {

namespace {
engine::Component& widget(engine::SceneObject& o, const char* type, const char* what) {
    engine::Component* c = o.getComponent(type);
    if (!c) throw DriverError("object \"" + o.name() + "\" has no " + type);
    if (!o.activeInHierarchy()) throw DriverError(std::string(what) + " \"" + o.name() + "\" is not active");
    return *c;
}
} // namespace

void clickButton(engine::SceneObject& o) {
    engine::Component& b = widget(o, "Button", "button");
    (void)b;
    throw DriverError("clicking needs the UI module");
}

void typeText(engine::SceneObject& o, const std::string&) {
    widget(o, "InputField", "text input");
    throw DriverError("typing needs the UI module");
}

} // namespace driver
