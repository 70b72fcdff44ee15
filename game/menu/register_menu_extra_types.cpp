/*
 * Registers the adverts, daily rewards, avatars and garage cameras under names written out as
 * strings, so renaming a class does not change its registered name by itself.
 */
#include "game/menu/menu_extras.h"

#include "game/menu/acar.h"
#include "game/menu/ads_code.h"
#include "game/menu/avatar_ui.h"
#include "game/menu/daily_reward.h"
#include "game/menu/lerp_cameras.h"

namespace game {

void registerMenuExtraTypes(engine::TypeRegistry& registry) {
    engine::registerType<AdsCode>(registry, "AdsCode");
    engine::registerType<Daily_Reward>(registry, "Daily_Reward");
    engine::registerType<AvatarUI>(registry, "AvatarUI");
    engine::registerType<acar>(registry, "acar");
    engine::registerType<LerpCameras>(registry, "LerpCameras");
}

} // namespace game
