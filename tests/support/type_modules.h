#pragma once
// The one way a test or benchmark world gets its component types: every type the game registers,
// in the game's order, then the test's own. A fixture never keeps its own list, so a module that
// joins the game (or a new dependency between modules) reaches every test at once.
#include "app/runtime/game_type_modules.h"
#include "platform/engine/world.h"

#include <filesystem>
#include <vector>

namespace testsupport {

inline engine::WorldConfig gameTypesConfig(std::vector<engine::TypeModule> testTypes = {}, std::filesystem::path assetsDir = {}) {
    engine::WorldConfig c;
    c.modules = runtime::gameTypeModules();
    c.modules.insert(c.modules.end(), testTypes.begin(), testTypes.end());
    c.assetsDir = std::move(assetsDir);
    return c;
}

} // namespace testsupport
