/*
 * Carries the menu music object from scene to scene, drops a newly created duplicate, and removes
 * the object once a listed scene is current.
 */
#include "game/menu/dont_game_audio.h"

#include <array>
#include <string_view>

namespace game {

namespace {
constexpr std::string_view kMusicTag = "MenuSesYeni";
constexpr std::array<std::string_view, 5> kScenesWithoutMenuMusic{"FreeCityMode1", "FreeCityMode2", "FreeCityMode3", "MultiplayerMode",
                                                                   "PracticeGround"};
} // namespace

void DontGameAudio::onCreate() {
    // One tagged object is allowed; at two, the one being created goes and the earlier stays.
    if (world().findAllWithTag(kMusicTag).size() > 1) world().destroy(object());
    world().keepAcrossLoads(object());
}

void DontGameAudio::onUpdate() {
    // Checked every frame, since onCreate does not run again for an object kept across a load.
    const std::string& scene = world().sceneName();
    for (std::string_view city : kScenesWithoutMenuMusic)
        if (scene == city) {
            world().destroy(object());
            return;
        }
}

} // namespace game
