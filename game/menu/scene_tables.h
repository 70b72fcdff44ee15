#pragma once
// Null-safe access to scene-set widgets and tables. A scene that leaves a widget unset simply
// has nothing to show; an index outside a table is a data error, logged with the table's name.
#include "platform/engine/engine.h"
#include "platform/ui/ui.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace game {

template <class T>
T* tableEntry(std::vector<T>& table, int i, std::string_view table_name, engine::World& world) {
    if (i >= 0 && size_t(i) < table.size()) return &table[size_t(i)];
    world.log().write(std::string(table_name) + " has no entry " + std::to_string(i) + " (it holds " +
                      std::to_string(table.size()) + ")");
    return nullptr;
}

// Entry n of a per-car material table, or null.
inline engine::Material* materialAt(std::vector<std::shared_ptr<engine::Material>>& table, int n, std::string_view table_name,
                                    engine::World& world) {
    auto* m = tableEntry(table, n, table_name, world);
    return m ? m->get() : nullptr;
}

inline void setShown(const engine::Ref<engine::SceneObject>& o, bool shown) {
    if (auto* p = o.get()) p->setActive(shown);
}

// The picture of the Image on `o`.
inline void setPicture(const engine::Ref<engine::SceneObject>& o, std::shared_ptr<engine::Sprite> sprite) {
    if (auto* p = o.get())
        if (auto* image = p->getComponent<engine::Image>()) image->sprite = std::move(sprite);
}

// Writes `value` in decimal without allocating: the menu does this every frame.
void setNumber(const engine::Ref<engine::Text>& label, long long value);

} // namespace game
