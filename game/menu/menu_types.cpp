/*
 * Makes the menu and garage components known to the engine by name. registerMenuTypes enters the
 * classes in the registry, and the bind functions list the fields and methods that can be reached
 * by name on three of them. Other components, such as Daily_Reward, LerpCameras and
 * LobbyAudioController, keep their bind next to their own code. The scene loader works from these
 * names, so they tie the C++ members to the scene data.
 */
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

// A new menu component needs a line here before the scene loader can find it by name. The macro
// takes the class itself, so the header that defines the class has to be included above.
void registerMenuTypes(engine::TypeRegistry& registry) {
    ENGINE_REGISTER_TYPE(registry, UIScripts);
    // This class declares no bind, since it has no fields to set and no handlers to call. It is
    // still registered so that a scene object can carry it.
    ENGINE_REGISTER_TYPE(registry, DontGameAudio);
    ENGINE_REGISTER_TYPE(registry, LobbyAudioController);
    ENGINE_REGISTER_TYPE(registry, OtherSceneManagerr);
    ENGINE_REGISTER_TYPE(registry, Canvas_Money_Gold_Text);
    // The customisation markers are separate classes, one line each. The class names must be
    // spelled exactly as declared, uneven capitals included, as in CArCustomizer_Whell.
    ENGINE_REGISTER_TYPE(registry, CarCustomizer);
    ENGINE_REGISTER_TYPE(registry, CarCustomizer_Glass);
    ENGINE_REGISTER_TYPE(registry, CarCustomizer_Neon);
    ENGINE_REGISTER_TYPE(registry, CArCustomizer_Whell);
    ENGINE_REGISTER_TYPE(registry, CarCustomize_Caliper);
    ENGINE_REGISTER_TYPE(registry, CarCustomize_Avatar);
    // From here to the end are the same five types that registerMenuExtraTypes registers, so a
    // change to that group concerns both lists.
    ENGINE_REGISTER_TYPE(registry, AdsCode);
    ENGINE_REGISTER_TYPE(registry, Daily_Reward);
    ENGINE_REGISTER_TYPE(registry, AvatarUI);
    ENGINE_REGISTER_TYPE(registry, acar);
    ENGINE_REGISTER_TYPE(registry, LerpCameras);
}

// The strings repeat the member names, so renaming a member means changing its string and the
// scenes that use it, or keeping the old string on purpose.
void Canvas_Money_Gold_Text::bind(engine::TypeBuilder<Canvas_Money_Gold_Text>& t) {
    t.field("CurrentText", &Canvas_Money_Gold_Text::CurrentText)
        .field("destroytiming", &Canvas_Money_Gold_Text::destroytiming)
        .method("DestroyNewObject", &Canvas_Money_Gold_Text::DestroyNewObject);
}

// The class holds no state, so its one button handler is all there is to bind. The handler keeps
// its string parameter because scenes bind it with an argument.
void OtherSceneManagerr::bind(engine::TypeBuilder<OtherSceneManagerr>& t) {
    t.method("loadscenee", &OtherSceneManagerr::loadscenee);
}

// Lists the public data and the button handlers of UIScripts in the order of the class
// declaration, fields first and then methods. Keeping that order makes it easy to compare the two
// lists when a member is added. A member left out still compiles, but cannot be reached by name.
void UIScripts::bind(engine::TypeBuilder<UIScripts>& t) {
    // Every public field is listed, including those that the code itself maintains, such as
    // CarIndex, customizeindex and the last previewed choices. A value given to one of these by
    // name is therefore just a starting point that later clicks overwrite. Array fields are bound
    // whole, and their entry order matters: the handlers pick panels, sliders, materials and
    // colours by position.
    t.field("MissionPanels", &UIScripts::MissionPanels)
        .field("settingpanel", &UIScripts::settingpanel)
        .field("loadingpanel", &UIScripts::loadingpanel)
        .field("splashscreen", &UIScripts::splashscreen)
        .field("splashindex", &UIScripts::splashindex)
        .field("tips_text", &UIScripts::tips_text)
        .field("TipsString", &UIScripts::TipsString)
        .field("dolor_text", &UIScripts::dolor_text)
        .field("gold_text", &UIScripts::gold_text)
        .field("RocketText", &UIScripts::RocketText)
        .field("user_nametext", &UIScripts::user_nametext)
        .field("MissionNokta", &UIScripts::MissionNokta)
        .field("CheckNetwork", &UIScripts::CheckNetwork)
        .field("MultiplayerButton", &UIScripts::MultiplayerButton)
        .field("PlayPanel", &UIScripts::PlayPanel)
        .field("PlayPanelButton", &UIScripts::PlayPanelButton)
        .field("ButtonAudio", &UIScripts::ButtonAudio)
        .field("ButtonClickAudio", &UIScripts::ButtonClickAudio)
        .field("PlakaText", &UIScripts::PlakaText)
        .field("UserNamePanels", &UIScripts::UserNamePanels)
        .field("InputUserName", &UIScripts::InputUserName)
        .field("UserNameAlert", &UIScripts::UserNameAlert)
        .field("audioSprite", &UIScripts::audioSprite)
        .field("AudioImage", &UIScripts::AudioImage)
        .field("GraphicsImage", &UIScripts::GraphicsImage)
        .field("GamePlayImage", &UIScripts::GamePlayImage)
        .field("FuelImage", &UIScripts::FuelImage)
        .field("FuelSprite", &UIScripts::FuelSprite)
        .field("AllCars", &UIScripts::AllCars)
        .field("CarIndex", &UIScripts::CarIndex)
        .field("GaragePanel", &UIScripts::GaragePanel)
        .field("MenuOtherPanel", &UIScripts::MenuOtherPanel)
        .field("CarSelectPanel", &UIScripts::CarSelectPanel)
        .field("CarFeturePanel", &UIScripts::CarFeturePanel)
        .field("SpeedDriftSlider", &UIScripts::SpeedDriftSlider)
        .field("SpeedDriftDefault", &UIScripts::SpeedDriftDefault)
        .field("CarPrice", &UIScripts::CarPrice)
        .field("CarPriceText", &UIScripts::CarPriceText)
        .field("BuyCarMoney", &UIScripts::BuyCarMoney)
        .field("BuyCarGold", &UIScripts::BuyCarGold)
        .field("CustomizePanel", &UIScripts::CustomizePanel)
        .field("BuyCustomize", &UIScripts::BuyCustomize)
        .field("CarMaterials", &UIScripts::CarMaterials)
        .field("Carbodytexture", &UIScripts::Carbodytexture)
        .field("CarBodyMetalic", &UIScripts::CarBodyMetalic)
        .field("CarBodySmoothes", &UIScripts::CarBodySmoothes)
        .field("CarGlassMaterial", &UIScripts::CarGlassMaterial)
        .field("CarGlassColor", &UIScripts::CarGlassColor)
        .field("CarGlassTransparency", &UIScripts::CarGlassTransparency)
        .field("CarWhellMaterial", &UIScripts::CarWhellMaterial)
        .field("CarWhellColor", &UIScripts::CarWhellColor)
        .field("CarWhellMetalic", &UIScripts::CarWhellMetalic)
        .field("CarCaliperMaterial", &UIScripts::CarCaliperMaterial)
        .field("CarCaliperColor", &UIScripts::CarCaliperColor)
        .field("CarCaliperMetalic", &UIScripts::CarCaliperMetalic)
        .field("NeonMaterial", &UIScripts::NeonMaterial)
        .field("NeonTexture", &UIScripts::NeonTexture)
        .field("SmokeColors", &UIScripts::SmokeColors)
        .field("UISuspensionSlider", &UIScripts::UISuspensionSlider)
        .field("customizeindex", &UIScripts::customizeindex)
        .field("carcolorindex", &UIScripts::carcolorindex)
        .field("carglassindex", &UIScripts::carglassindex)
        .field("carneonindex", &UIScripts::carneonindex)
        .field("carwhellindex", &UIScripts::carwhellindex)
        .field("caliperindex", &UIScripts::caliperindex);
    // These are the handlers that scene widgets can call. They take no argument, an int, a string
    // or, for the suspension, the slider itself; changing a parameter type changes what the scene
    // has to pass. The hooks onStart and onUpdate are left out because they are virtual overrides,
    // and private helpers such as showCar stay internal. ButtonClickAudios here is the method that
    // takes a clip index, while the field ButtonClickAudio above holds the clips.
    t.method("OpenSceene", &UIScripts::OpenSceene)
        .method("FreeCityModeOpen1", &UIScripts::FreeCityModeOpen1)
        .method("FreeCityModeOpen2", &UIScripts::FreeCityModeOpen2)
        .method("FreeCityModeOpen3", &UIScripts::FreeCityModeOpen3)
        .method("MultiplayerModeOpen", &UIScripts::MultiplayerModeOpen)
        .method("OpenMulti", &UIScripts::OpenMulti)
        .method("SplashLoad", &UIScripts::SplashLoad)
        .method("OpenSettingsPanel", &UIScripts::OpenSettingsPanel)
        .method("BackSettingsPanel", &UIScripts::BackSettingsPanel)
        .method("OpenMissionPanel", &UIScripts::OpenMissionPanel)
        .method("PlayPanelAnimation", &UIScripts::PlayPanelAnimation)
        .method("CloseAnimationPlay", &UIScripts::CloseAnimationPlay)
        .method("SiteOpenURL", &UIScripts::SiteOpenURL)
        .method("ButtonClickAudios", &UIScripts::ButtonClickAudios)
        .method("OpenGarage", &UIScripts::OpenGarage)
        .method("CarIndexSystem", &UIScripts::CarIndexSystem)
        .method("BuyCar", &UIScripts::BuyCar)
        .method("BuyRocket", &UIScripts::BuyRocket)
        .method("CloseGarage", &UIScripts::CloseGarage)
        .method("CustomizeController", &UIScripts::CustomizeController)
        .method("CustumizePanelBack", &UIScripts::CustumizePanelBack)
        .method("CarColorSelect", &UIScripts::CarColorSelect)
        .method("CarColorGlassSelect", &UIScripts::CarColorGlassSelect)
        .method("CarColorWhellSelect", &UIScripts::CarColorWhellSelect)
        .method("CarColorCaliperSelect", &UIScripts::CarColorCaliperSelect)
        .method("CarNeonSelect", &UIScripts::CarNeonSelect)
        .method("CarColorSelecetBuy", &UIScripts::CarColorSelecetBuy)
        .method("SmokeColor", &UIScripts::SmokeColor)
        .method("SuspansiyonSlider", &UIScripts::SuspansiyonSlider)
        .method("SuspansiyonSliderOn", &UIScripts::SuspansiyonSliderOn)
        .method("OpenAudio", &UIScripts::OpenAudio)
        .method("CloseAudio", &UIScripts::CloseAudio)
        .method("GraphicsLevel", &UIScripts::GraphicsLevel)
        .method("GamePlayLevel", &UIScripts::GamePlayLevel)
        .method("UserNameSave", &UIScripts::UserNameSave);
}

} // namespace game
