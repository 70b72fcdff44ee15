#pragma once
// A world with the garage extras registered, the content generators installed and the game's
// own assets folder (for the reward table), plus a scene "Garage" that a test fills.
#include "game/menu/menu_types.h"
#include "game/profile/profile_keys.h"
#include "platform/physics/physics.h"
#include "platform/render/render.h"
#include "platform/ui/ui.h"
#include "tests/support/type_modules.h"

#include <gtest/gtest.h>

#include <functional>

namespace menu_testing {

namespace keys = game::keys;

struct MenuWorld : ::testing::Test {
    engine::World world{[] {
        return testsupport::gameTypesConfig({}, CARCITY_ASSETS_DIR);
    }()};
    MenuWorld() {
        engine::installContentGenerators(world.assets());
        world.addSceneBuilder("Elsewhere", [](engine::World& w) { w.createObject("Ground"); });
    }
    // Loads a scene made by `fill` and runs its first frame (start hooks).
    void loadGarage(std::function<void(engine::World&)> fill, double frameSeconds = 0.02) {
        world.addSceneBuilder("Garage", std::move(fill));
        world.loadSceneNow("Garage");
        world.frame(frameSeconds);
    }
    int pref(std::string_view key) { return world.prefs().getInt(key); }
    template <class T> T& add(const std::string& name) { return world.createObject(name).addComponent<T>(); }
};

} // namespace menu_testing
