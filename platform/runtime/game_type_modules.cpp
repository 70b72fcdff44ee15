#include "platform/runtime/game_type_modules.h"

namespace runtime {

std::vector<engine::TypeModule> gameTypeModules() {
    return {
        // The game's script modules register here, one line each (game::registerMenuTypes, ...).
    };
}

} // namespace runtime
