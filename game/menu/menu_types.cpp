#include "game/menu/menu_types.h"

#include "game/menu/acar.h"
#include "game/menu/ads_code.h"
#include "game/menu/avatar_ui.h"
#include "game/menu/canvas_money_gold_text.h"
#include "game/menu/car_customizer_markers.h"
#include "game/menu/daily_reward.h"
#include "game/menu/dont_game_audio.h"
#include "game/menu/lerp_cameras.h"
#include "game/menu/lobby_audio_controller.h"
#include "game/menu/other_scene_managerr.h"
#include "game/menu/ui_scripts.h"
#include "platform/engine/reflect.h"

namespace game {

void registerMenuTypes(engine::TypeRegistry& registry) {
    ENGINE_REGISTER_TYPE(registry, UIScripts);
    ENGINE_REGISTER_TYPE(registry, DontGameAudio);
    ENGINE_REGISTER_TYPE(registry, LobbyAudioController);
    ENGINE_REGISTER_TYPE(registry, OtherSceneManagerr);
    ENGINE_REGISTER_TYPE(registry, Canvas_Money_Gold_Text);
    ENGINE_REGISTER_TYPE(registry, CarCustomizer);
    ENGINE_REGISTER_TYPE(registry, CarCustomizer_Glass);
    ENGINE_REGISTER_TYPE(registry, CarCustomizer_Neon);
    ENGINE_REGISTER_TYPE(registry, CArCustomizer_Whell);
    ENGINE_REGISTER_TYPE(registry, CarCustomize_Caliper);
    ENGINE_REGISTER_TYPE(registry, CarCustomize_Avatar);
    ENGINE_REGISTER_TYPE(registry, AdsCode);
    ENGINE_REGISTER_TYPE(registry, Daily_Reward);
    ENGINE_REGISTER_TYPE(registry, AvatarUI);
    ENGINE_REGISTER_TYPE(registry, acar);
    ENGINE_REGISTER_TYPE(registry, LerpCameras);
}

} // namespace game
