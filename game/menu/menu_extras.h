#pragma once
// The garage's extra scripts: adverts and daily rewards, avatars, and the garage cameras.
#include "platform/engine/registry.h"

namespace game {

// AdsCode, Daily_Reward, AvatarUI, acar, LerpCameras.
void registerMenuExtraTypes(engine::TypeRegistry& registry);

} // namespace game
