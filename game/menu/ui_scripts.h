#pragma once
// UIScripts: the main menu and garage of "Garage_Scene". One class for the menu panels, the
// car catalogue, customisation, settings and the player name; its methods live in
// ui_scripts_*.cpp by concern. Every field below is scene-set unless marked "code".
#include "platform/engine/engine.h"
#include "platform/render/render.h"
#include "platform/ui/ui.h"

#include <memory>
#include <string>
#include <vector>

namespace vehicle {
class CarController;
}

namespace game {

class UIScripts : public engine::Component {
public:
    template <class T> using Ref = engine::Ref<T>;
    template <class A> using Assets = std::vector<std::shared_ptr<A>>;
    using Objects = std::vector<Ref<engine::SceneObject>>;

    // ---- menu panels and widgets
    Ref<engine::SceneObject> MissionPanels;
    Ref<engine::SceneObject> settingpanel;
    Ref<engine::SceneObject> loadingpanel;
    Objects splashscreen;                    // loading pictures
    int splashindex = 0;                     // code: the loading picture shown last
    Ref<engine::Text> tips_text;
    std::vector<std::string> TipsString;
    Ref<engine::Text> dolor_text;
    Ref<engine::Text> gold_text;
    Ref<engine::Text> RocketText;
    Ref<engine::Text> user_nametext;
    Ref<engine::SceneObject> MissionNokta;   // shown while a mission reward waits
    Ref<engine::Image> CheckNetwork;         // green online, red offline
    Ref<engine::Button> MultiplayerButton;   // reacts only while online
    Ref<engine::SceneObject> PlayPanel;
    Ref<engine::SceneObject> PlayPanelButton; // carries a Button
    Ref<engine::AudioSource> ButtonAudio;
    Assets<engine::AudioClip> ButtonClickAudio; // entry 0 is also the purchase sound
    Ref<engine::TextMesh3D> PlakaText;          // number plate of the garage car

    // ---- name entry
    Ref<engine::SceneObject> UserNamePanels;
    Ref<engine::InputField> InputUserName;
    Ref<engine::Text> UserNameAlert;

    // ---- settings and fuel displays; each entry of the object arrays carries an Image
    Assets<engine::Sprite> audioSprite;      // 0: selected look, 1: not-selected look
    Objects AudioImage;                      // 0: sound on, 1: sound off
    Objects GraphicsImage;                   // three graphics buttons
    Objects GamePlayImage;                   // three control buttons
    Ref<engine::SceneObject> FuelImage;      // carries an Image
    Assets<engine::Sprite> FuelSprite;       // 0 emptiest .. 3 fullest

    // ---- garage cars and catalogue
    Objects AllCars;                         // "Car" + N, each with a CarController
    int CarIndex = 0;                        // code: the car on the stand
    Ref<engine::SceneObject> GaragePanel;
    Ref<engine::SceneObject> MenuOtherPanel;
    Ref<engine::SceneObject> CarSelectPanel;
    Ref<engine::SceneObject> CarFeturePanel;
    std::vector<Ref<engine::Slider>> SpeedDriftSlider; // three stat bars
    std::vector<float> SpeedDriftDefault;    // 3 per car: entries 3N, 3N+1, 3N+2
    std::vector<int> CarPrice;               // per car, in money or gold
    std::vector<Ref<engine::Text>> CarPriceText; // 0: money label, 1: gold label
    Ref<engine::SceneObject> BuyCarMoney;
    Ref<engine::SceneObject> BuyCarGold;

    // ---- looks and customisation
    Objects CustomizePanel;                  // 0 customise button, 1 categories, 2..8 part panels
    Ref<engine::SceneObject> BuyCustomize;
    Assets<engine::Material> CarMaterials;   // body material per car
    Assets<engine::Texture> Carbodytexture;  // indexed by "Araba" + N
    std::vector<float> CarBodyMetalic;
    std::vector<float> CarBodySmoothes;
    Assets<engine::Material> CarGlassMaterial;
    std::vector<engine::Color> CarGlassColor; // indexed by "ArabaCam" + N
    std::vector<float> CarGlassTransparency;
    Assets<engine::Material> CarWhellMaterial;
    std::vector<engine::Color> CarWhellColor; // indexed by "ArabaTekerlek" + N
    std::vector<float> CarWhellMetalic;
    Assets<engine::Material> CarCaliperMaterial;
    std::vector<engine::Color> CarCaliperColor; // indexed by "ArabaCaliper" + N
    std::vector<float> CarCaliperMetalic;
    Assets<engine::Material> NeonMaterial;   // texture "_ShadowTex" is the neon picture
    Assets<engine::Texture> NeonTexture;     // indexed by "ArabaNeon" + N
    std::vector<engine::Color> SmokeColors;
    std::vector<Ref<engine::Slider>> UISuspensionSlider; // 0 rear, 1 front; value = 3 x travel (m)
    int customizeindex = 0;                  // code: category last chosen
    int carcolorindex = 0;                   // code: last previewed choices
    int carglassindex = 0;
    int carneonindex = 0;
    int carwhellindex = 0;
    int caliperindex = 0;

    // ---- hooks
    void onStart() override;
    void onUpdate() override;

    // ---- menu and scene flow
    void OpenSceene(std::string scenename);
    void FreeCityModeOpen1();
    void FreeCityModeOpen2();
    void FreeCityModeOpen3();
    void MultiplayerModeOpen();
    void OpenMulti();
    void SplashLoad();
    void OpenSettingsPanel();
    void BackSettingsPanel();
    void OpenMissionPanel(int i);
    void PlayPanelAnimation();
    void CloseAnimationPlay();
    void SiteOpenURL(std::string weburl);
    void ButtonClickAudios(int i);

    // ---- garage
    void OpenGarage();
    void CarIndexSystem(int index);
    void BuyCar();
    void BuyRocket();
    void CloseGarage();

    // ---- customisation
    void CustomizeController(int index);
    void CustumizePanelBack(int index);
    void CarColorSelect(int i);
    void CarColorGlassSelect(int i);
    void CarColorWhellSelect(int i);
    void CarColorCaliperSelect(int i);
    void CarNeonSelect(int i);
    void CarColorSelecetBuy();
    void SmokeColor(int i);
    // Bound with the slider itself as the object argument.
    void SuspansiyonSlider(Ref<engine::Slider> slider);
    void SuspansiyonSliderOn(Ref<engine::Slider> slider);

    // ---- settings
    void OpenAudio();
    void CloseAudio();
    void GraphicsLevel(int indexs);
    void GamePlayLevel(int indexs);

    // ---- name
    void UserNameSave();

    static void bind(engine::TypeBuilder<UIScripts>& t) {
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

private:
    // Only car `n` active on the stand, with its saved looks; stat bars too when asked.
    void showCar(int n, bool withStats);
    void applySavedLooks(int n);
    void applyToggles();
    void showFuelGauge();
    void openLoadingPicture();
    void playPurchaseSound();
    // The vehicle package's active player vehicle: the garage car on the stand.
    vehicle::CarController* shownCar() const;
    // Nobody drives the garage cars: they burn no fuel and hold the stored level, so their
    // periodic fuel saves never change what the city will load.
    void holdGarageCars();
};

} // namespace game
