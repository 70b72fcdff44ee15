#pragma once
// A world with the render, UI and vehicle types and the content generators, and helpers that
// build a screen canvas of widgets the way scene data would.
#include "platform/render/render.h"
#include "platform/ui/ui.h"
#include "tests/support/type_modules.h"

#include <gtest/gtest.h>

namespace window::testing {

struct WindowWorld {
    engine::World world{[] {
        return testsupport::gameTypesConfig();
    }()};
    WindowWorld() { engine::installContentGenerators(world.assets()); }

    // A screen canvas of 800 x 600 units scaled to the screen by width.
    engine::SceneObject& canvas(const std::string& name = "Canvas", int sortOrder = 0) {
        engine::SceneObject& o = world.createObject(name);
        auto& c = o.addComponent<engine::Canvas>();
        c.scaleWithScreenSize = true;
        c.referenceResolution = {800, 600};
        c.sortOrder = sortOrder;
        o.addComponent<engine::UiRect>();
        return o;
    }
    // An element pinned to the canvas centre, `size` big, its centre at `position` from there.
    engine::SceneObject& element(const std::string& name, engine::SceneObject& parent, engine::Vec2 position, engine::Vec2 size) {
        engine::SceneObject& o = world.createObject(name, &parent);
        auto& r = o.addComponent<engine::UiRect>();
        r.anchoredPosition = position;
        r.sizeDelta = size;
        return o;
    }
    template <class T> T& widget(const std::string& name, engine::SceneObject& parent, engine::Vec2 position, engine::Vec2 size) {
        engine::SceneObject& o = element(name, parent, position, size);
        auto& image = o.addComponent<engine::Image>();
        T& w = o.addComponent<T>();
        w.targetGraphic = &image;
        return w;
    }
};

} // namespace window::testing
