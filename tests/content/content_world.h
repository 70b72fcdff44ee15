#pragma once
// A world with the UI and render types registered and the content generators installed.
#include "platform/render/render.h"
#include "platform/ui/ui.h"
#include "tests/support/type_modules.h"

#include <gtest/gtest.h>

struct ContentWorld : ::testing::Test {
    engine::World world{testsupport::gameTypesConfig()};
    ContentWorld() { engine::installContentGenerators(world.assets()); }

    template <class T> T& add(const std::string& name = "o") { return world.createObject(name).addComponent<T>(); }
    // Writes a registered field as scene data or the automation driver would.
    void writeField(engine::Component& c, const std::string& field, const engine::Json& value);
    // Plain data only (arrays of plain data included).
    engine::Json readField(engine::Component& c, const std::string& field);
};

namespace detail {
struct NoRefs : engine::RefResolver {
    std::shared_ptr<engine::SceneObject> object(const engine::Json&) const override { return nullptr; }
    std::shared_ptr<engine::Asset> asset(std::type_index, const engine::Json&) const override { return nullptr; }
};
} // namespace detail

inline void ContentWorld::writeField(engine::Component& c, const std::string& field, const engine::Json& value) {
    const engine::FieldInfo* f = c.type().field(field);
    ASSERT_NE(f, nullptr) << c.type().name << "." << field;
    f->write(c, value, detail::NoRefs{});
}

inline engine::Json ContentWorld::readField(engine::Component& c, const std::string& field) {
    const engine::FieldInfo* f = c.type().field(field);
    if (!f) {
        ADD_FAILURE() << "no field " << c.type().name << "." << field;
        return nullptr;
    }
    const engine::Value v = f->read(c);
    if (v.kind != engine::Value::Kind::Array) return v.data;
    engine::Json items = engine::Json::array();
    for (const engine::Value& item : v.items) items.push_back(item.data);
    return items;
}
