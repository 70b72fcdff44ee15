/*
 * Copies the stored sound choice into the world's services when the scene starts, and plays a
 * click when asked.
 */
#include "game/menu/lobby_audio_controller.h"

#include "game/profile/profile_keys.h"
#include "platform/engine/reflect.h"

namespace game {

// A stored 0 clears the pause flag and any other number sets it.
void LobbyAudioController::onStart() { world().services().soundPaused = world().prefs().getInt(keys::audioPosition) != 0; }

void LobbyAudioController::ButtonSesAc() {
    // With no source or no clip the click is silently skipped.
    if (auto* source = LobbyAudio.get(); source && ButtonClickAudios) source->playOneShot(ButtonClickAudios);
}

void LobbyAudioController::bind(engine::TypeBuilder<LobbyAudioController>& t) {
    t.field("LobbyAudio", &LobbyAudioController::LobbyAudio)
        .field("ButtonClickAudios", &LobbyAudioController::ButtonClickAudios)
        .method("ButtonSesAc", &LobbyAudioController::ButtonSesAc);
}

} // namespace game
