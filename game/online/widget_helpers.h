#pragma once
// Showing a panel and writing a line without tripping over a reference the scene left empty.
#include "platform/engine/engine.h"
#include "platform/ui/ui.h"

#include <string>

namespace game::online {

inline void show(const engine::Ref<engine::SceneObject>& object, bool on) {
    if (auto* o = object.get()) o->setActive(on);
}

inline void write(const engine::Ref<engine::Text>& label, std::string text) {
    if (auto* t = label.get()) t->text = std::move(text);
}

} // namespace game::online
