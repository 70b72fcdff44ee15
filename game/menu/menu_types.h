#pragma once
// The menu and garage scripts, registered by name for the scene loader and the driver.
#include "platform/engine/registry.h"

namespace game {

// Registers UIScripts, DontGameAudio, LobbyAudioController, OtherSceneManagerr,
// Canvas_Money_Gold_Text, the car customisation markers, the adverts and daily rewards
// (AdsCode, Daily_Reward), the avatars (AvatarUI) and the garage cameras (acar, LerpCameras).
void registerMenuTypes(engine::TypeRegistry& registry);

} // namespace game
