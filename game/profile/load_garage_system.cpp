#include "game/profile/load_garage_system.h"

#include "game/profile/profile_defaults.h"

namespace game {

void LoadGarageSystem::onStart() {
    invoke("LoadNewScreen", timeload);
    profile::writeFactoryColours(world().prefs(), carTable(world()));
}

void LoadGarageSystem::LoadNewScreen() { world().loadScene(screenname); }

} // namespace game
