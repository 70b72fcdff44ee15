#pragma once
// The menu and garage scripts, registered by name for the scene loader and the driver.
#include "platform/engine/registry.h"

namespace game {

// Registers UIScripts, DontGameAudio, LobbyAudioController, OtherSceneManagerr,
// Canvas_Money_Gold_Text and the car customisation markers.
void registerMenuTypes(engine::TypeRegistry& registry);

} // namespace game
