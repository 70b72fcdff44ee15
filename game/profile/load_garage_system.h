#pragma once
// LoadGarageSystem: the loading scene's script. It writes the factory colours of a fresh
// profile and loads the menu scene `timeload` seconds later.
#include "platform/engine/engine.h"

#include <string>

namespace game {

class LoadGarageSystem : public engine::Component {
public:
    float timeload = 0;     // seconds before the menu scene loads
    std::string screenname; // the scene to load ("Garage_Scene")

    void onStart() override;
    void LoadNewScreen();

    static void bind(engine::TypeBuilder<LoadGarageSystem>& t);
};

} // namespace game
