#pragma once
// OtherSceneManagerr: a button that starts the current scene again.
#include "platform/engine/engine.h"

#include <string>

namespace game {

class OtherSceneManagerr : public engine::Component {
public:
    // The argument is what the scene binds; the scene reloaded is always the current one.
    void loadscenee(std::string scene) { world().reloadScene(); }

    static void bind(engine::TypeBuilder<OtherSceneManagerr>& t);
};

} // namespace game
