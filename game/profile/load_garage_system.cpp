/*
 * Schedules the scene change and prepares the profile's colours in the same start call, so the
 * delay does not hold back the writing.
 */
#include "game/profile/load_garage_system.h"

#include "game/profile/profile_defaults.h"
#include "platform/engine/reflect.h"

namespace game {

void LoadGarageSystem::onStart() {
    invoke("LoadNewScreen", timeload);
    profile::writeFactoryColours(world().prefs(), carTable(world()));
}

void LoadGarageSystem::LoadNewScreen() { world().loadScene(screenname); }

void LoadGarageSystem::bind(engine::TypeBuilder<LoadGarageSystem>& t) {
    // The method must stay registered under the name that onStart passes to invoke.
    t.field("timeload", &LoadGarageSystem::timeload)
        .field("screenname", &LoadGarageSystem::screenname)
        .method("LoadNewScreen", &LoadGarageSystem::LoadNewScreen);
}

} // namespace game
