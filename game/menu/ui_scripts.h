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
    std::vector<float> SpeedDriftDefault;    // 3 per car: entries 3N, 3N+1, 3N+2; from the car table unless the scene sets them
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

    static void bind(engine::TypeBuilder<UIScripts>& t);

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
