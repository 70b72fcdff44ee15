#include "game/menu/menu_types.h"

#include "game/menu/canvas_money_gold_text.h"
#include "game/menu/car_customizer_markers.h"
#include "game/menu/dont_game_audio.h"
#include "game/menu/lobby_audio_controller.h"
#include "game/menu/other_scene_managerr.h"
#include "game/menu/ui_scripts.h"

namespace game {

void registerMenuTypes(engine::TypeRegistry& registry) {
    using engine::registerType;
    registerType<UIScripts>(registry, "UIScripts");
    registerType<DontGameAudio>(registry, "DontGameAudio");
    registerType<LobbyAudioController>(registry, "LobbyAudioController");
    registerType<OtherSceneManagerr>(registry, "OtherSceneManagerr");
    registerType<Canvas_Money_Gold_Text>(registry, "Canvas_Money_Gold_Text");
    registerType<CarCustomizer>(registry, "CarCustomizer");
    registerType<CarCustomizer_Glass>(registry, "CarCustomizer_Glass");
    registerType<CarCustomizer_Neon>(registry, "CarCustomizer_Neon");
    registerType<CArCustomizer_Whell>(registry, "CArCustomizer_Whell");
    registerType<CarCustomize_Caliper>(registry, "CarCustomize_Caliper");
    registerType<CarCustomize_Avatar>(registry, "CarCustomize_Avatar");
}

} // namespace game
