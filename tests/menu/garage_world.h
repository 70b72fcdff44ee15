/*
 * Builds the whole menu scene in code and keeps handles to its parts, so a test can drive
 * UIScripts directly and read back what is displayed. The constructor creates the assets and
 * registers the scene builders; loading "Garage_Scene" then runs buildMenu, which creates the
 * objects and refills the handles. A test writes profile values through prefs(), calls
 * startMenu(), advances time with frame() or run(), and reads the result from the handles and
 * helpers. Profile values and assets belong to the world object and survive a second startMenu(),
 * which is how a restart is simulated. Scene handles do not survive it and must be read again from
 * the struct.
 */
#pragma once
// A small "Garage_Scene" built in code: UIScripts with its panels, texts, buttons, look tables
// and seventeen garage cars "Car0".."Car16" on the vehicle package's base car, plus a loading
// scene and stand-ins for the scenes the menu opens. Tests set profile values, start the menu
// and look at what a player would see.
#include "game/menu/dont_game_audio.h"
#include "game/menu/menu_types.h"
#include "game/menu/ui_scripts.h"
#include "game/profile/load_garage_system.h"
#include "game/profile/profile_types.h"
#include "platform/physics/physics.h"
#include "platform/render/render.h"
#include "platform/ui/ui.h"
#include "platform/vehicle/vehicle.h"
#include "tests/support/type_modules.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace menutest {

using engine::Ref;
using engine::SceneObject;

// Sizes the car list, the per-car material lists and the stat table together. The price table in
// buildMenu uses fixed car numbers up to 14, so this must stay above that.
inline constexpr int kCars = 17;
// Glass, rims and calipers share the colour count. Tests look up entries 2 and 3 by number, so the
// tables cannot shrink below four entries.
inline constexpr int kBodyTextures = 33, kLookColours = 15, kNeonTextures = 15, kSmokeColours = 8;
inline constexpr int kSplashPictures = 3;
// Step of simulated time for each frame; 50 frames make one second.
inline constexpr double kFrame = 0.02;

inline engine::WorldConfig garageConfig() {
    return testsupport::gameTypesConfig({}, CARCITY_ASSETS_DIR); // the car table
}

// Colour i of a look table: distinct per entry, so a test can tell which entry is shown.
inline engine::Color lookColour(int i) { return engine::Color{float(i) / 32.0f, 0.5f, 1.0f - float(i) / 32.0f, 1}; }

// The menu's scene builder captures this, so an instance has to stay at the address where it was
// constructed. The handles are null until the first load of the menu scene, and helpers such as
// carOnStand() and soundsPlayed() dereference them without a check.
struct GarageWorld {
    engine::World world{garageConfig()};

    // Handles into the current menu scene, refreshed each time it loads.
    game::UIScripts* ui = nullptr;
    // Entry n belongs to "Car" n, in the same order as UIScripts::AllCars.
    std::vector<vehicle::CarController*> cars;
    engine::Text *money = nullptr, *gold = nullptr, *rockets = nullptr, *playerName = nullptr, *tip = nullptr, *nameAlert = nullptr;
    engine::Text *moneyPrice = nullptr, *goldPrice = nullptr;
    engine::AudioSource* buttonAudio = nullptr;
    engine::Button* playButton = nullptr;
    engine::Button* multiplayerButton = nullptr;
    engine::Image* networkDot = nullptr;
    engine::TextMesh3D* plate = nullptr;
    engine::InputField* nameInput = nullptr;

    // Assets outlive scene loads, as the asset library's do.
    std::vector<std::shared_ptr<engine::Texture>> bodyTextures, neonTextures;
    // One picture per quarter of the tank, from lowest to highest.
    std::vector<std::shared_ptr<engine::Sprite>> fuelSprites;
    // sceneLook differs from both button looks, so a test can recognise an image that the menu has
    // not repainted.
    std::shared_ptr<engine::Sprite> selectedLook, unselectedLook, sceneLook;
    std::vector<std::shared_ptr<engine::AudioClip>> clicks;
    // Entry n belongs to car n. UIScripts receives these same shared materials, so a colour it
    // applies can be read here.
    std::vector<std::shared_ptr<engine::Material>> body, glass, wheels, calipers, neon;

    GarageWorld() {
        engine::installPhysics(world);
        // Has to come before any scene load, because buildMenu hands these vectors to UIScripts.
        makeAssets();
        world.addSceneBuilder("Garage_Scene", [this](engine::World&) { buildMenu(); });
        world.addSceneBuilder("Loading", [](engine::World& w) {
            // With a delay of 2 seconds and steps of 0.02, the hand-over to the menu is due after
            // about 100 frames.
            auto& loader = w.createObject("Loader").addComponent<game::LoadGarageSystem>();
            loader.timeload = 2;
            loader.screenname = "Garage_Scene";
        });
        // Each of these scenes holds a single object, enough for a load by name to succeed and for
        // a test to check sceneName() afterwards.
        for (const char* name : {"FreeCityMode1", "FreeCityMode2", "FreeCityMode3", "LobbyScene", "DemoKavrin-LobbyScene", "MultiplayerMode"})
            world.addSceneBuilder(name, [](engine::World& w) { w.createObject("Ground"); });
    }

    store::ProfileStore& prefs() { return world.prefs(); }
    void frame() { world.frame(kFrame); }
    // Rounds rather than truncates, so a quotient that lands just under a whole number does not
    // lose a frame: run(1.9) gives 95 frames.
    void run(double seconds) { world.frames(int(std::lround(seconds / kFrame)), kFrame); }
    // Loads the menu scene and runs its first frame (start sequence, then one frame update).
    void startMenu() {
        // Loading only builds the objects. The frame that follows runs the start sequence, so
        // profile values meant to affect the start must be set before this call.
        world.loadSceneNow("Garage_Scene");
        frame();
    }
    // A profile that has saved a name: the start sequence no longer resets it.
    void nameProfile(const std::string& name = "Driver") {
        // This flag is what marks the profile as named; the name text alone is not what the start
        // sequence goes by.
        prefs().setInt("UserNamePanel", 1);
        prefs().setString("UserName", name);
    }

    // Finds inactive objects as well, which lets tests ask about hidden panels. The scan does not
    // stop at a match, so with duplicate names the last live object wins. Removed objects are
    // skipped.
    SceneObject& object(const std::string& name) const {
        SceneObject* o = nullptr;
        for (auto& candidate : world.objects())
            if (candidate->name() == name && !candidate->removed()) o = candidate.get();
        // Throwing keeps a misspelled name from passing as a hidden panel in a check such as
        // EXPECT_FALSE(shown(...)).
        if (!o) throw std::runtime_error("no object " + name);
        return *o;
    }
    bool shown(const std::string& name) const { return object(name).activeSelf(); }
    bool shown(const Ref<SceneObject>& o) const { return o->activeSelf(); }
    // The picture of the Image on a scene object.
    static engine::Sprite* pictureOf(const Ref<SceneObject>& o) { return o->getComponent<engine::Image>()->sprite.get(); }
    // Index of the only active garage car, or -1.
    int carOnStand() const {
        int found = -1;
        for (int n = 0; n < kCars; ++n)
            if (ui->AllCars[size_t(n)]->activeSelf()) {
                // A second active car gives -2, so a test can tell two cars on the stand from an
                // empty one.
                if (found >= 0) return -2;
                found = n;
            }
        return found;
    }
    size_t soundsPlayed() const { return buttonAudio->voices().size(); }

private:
    void makeAssets() {
        for (int i = 0; i < kBodyTextures; ++i) bodyTextures.push_back(std::make_shared<engine::Texture>("Body" + std::to_string(i)));
        for (int i = 0; i < kNeonTextures; ++i) neonTextures.push_back(std::make_shared<engine::Texture>("Neon" + std::to_string(i)));
        for (int i = 0; i < 4; ++i) fuelSprites.push_back(std::make_shared<engine::Sprite>("Fuel" + std::to_string(i)));
        selectedLook = std::make_shared<engine::Sprite>("Selected");
        unselectedLook = std::make_shared<engine::Sprite>("NotSelected");
        sceneLook = std::make_shared<engine::Sprite>("AsTheSceneSetIt");
        for (int i = 0; i < 2; ++i) {
            auto clip = std::make_shared<engine::AudioClip>("Click" + std::to_string(i));
            clip->samples.assign(2205, 0.1f);
            clicks.push_back(clip);
        }
        for (int n = 0; n < kCars; ++n) {
            const std::string car = "Car" + std::to_string(n);
            body.push_back(std::make_shared<engine::Material>(car + "Body"));
            glass.push_back(std::make_shared<engine::Material>(car + "Glass"));
            wheels.push_back(std::make_shared<engine::Material>(car + "Rim"));
            calipers.push_back(std::make_shared<engine::Material>(car + "Caliper"));
            neon.push_back(std::make_shared<engine::Material>(car + "Neon"));
        }
    }

    // The active argument is the state before UIScripts starts; what a test sees later is whatever
    // the menu made of it.
    SceneObject& panel(const std::string& name, bool active, SceneObject* parent = nullptr) {
        SceneObject& o = world.createObject(name, parent);
        o.setActive(active);
        return o;
    }
    engine::Text& text(const std::string& name) { return world.createObject(name).addComponent<engine::Text>(); }
    // Starts with sceneLook, so either button look on it later proves that the menu painted it.
    // The Image and Button sit on the same object, where pictureOf() looks for the picture.
    Ref<SceneObject> imageButton(const std::string& name) {
        SceneObject& o = world.createObject(name);
        o.addComponent<engine::Image>().sprite = sceneLook;
        o.addComponent<engine::Button>();
        return &o;
    }
    engine::Slider& slider(const std::string& name, float max) {
        auto& s = world.createObject(name).addComponent<engine::Slider>();
        s.maxValue = max;
        return s;
    }

    void buildMenu() {
        SceneObject& ground = world.createObject("Ground");
        // The box is 1 high and centred at -0.5, which puts its top at y = 0, just under the cars'
        // starting height of 0.1. Its width of 400 reaches x = 200, well past the last car.
        ground.setPosition({0, -0.5f, 0});
        ground.addComponent<engine::BoxCollider>().size = {400, 1, 400};

        // The vector outlives the scene. Without this, a second start would leave the previous
        // scene's 17 pointers in front and every index would refer to an old car.
        cars.clear();
        std::vector<Ref<SceneObject>> allCars;
        for (int n = 0; n < kCars; ++n) {
            vehicle::CarParams params;
            params.name = "Car" + std::to_string(n);
            // Cars stand 8 units apart along x, from Car0 at 0 to Car16 at 128, so they do not
            // start inside each other.
            auto& car = vehicle::buildCar(world, params, {float(n) * 8.0f, 0.1f, 0});
            cars.push_back(&car);
            allCars.push_back(&car.object());
        }

        SceneObject& canvas = world.createObject("Canvas");
        // The component is added before its fields are filled. That works because its start
        // sequence waits for the first frame, by which time this builder has finished.
        ui = &canvas.addComponent<game::UIScripts>();
        game::UIScripts& u = *ui;
        u.AllCars = allCars;

        u.MissionPanels = &panel("MissionPanels", false);
        u.settingpanel = &panel("settingpanel", false);
        u.loadingpanel = &panel("loadingpanel", false);
        for (int i = 0; i < kSplashPictures; ++i) u.splashscreen.push_back(&panel("Splash" + std::to_string(i), false));
        tip = &text("Tip");
        u.tips_text = tip;
        u.TipsString = {"Drift to earn money", "Gold buys rare cars", "Refuel in the city"};
        money = &text("Money");
        gold = &text("Gold");
        rockets = &text("Rockets");
        playerName = &text("PlayerName");
        u.dolor_text = money;
        u.gold_text = gold;
        u.RocketText = rockets;
        u.user_nametext = playerName;
        u.MissionNokta = &panel("MissionNokta", false);
        networkDot = &world.createObject("CheckNetwork").addComponent<engine::Image>();
        u.CheckNetwork = networkDot;
        multiplayerButton = &world.createObject("MultiplayerButton").addComponent<engine::Button>();
        u.MultiplayerButton = multiplayerButton;
        u.PlayPanel = &panel("PlayPanel", false);
        SceneObject& play = world.createObject("PlayPanelButton");
        playButton = &play.addComponent<engine::Button>();
        u.PlayPanelButton = &play;
        buttonAudio = &world.createObject("ButtonAudio").addComponent<engine::AudioSource>();
        // Otherwise the source could start a voice by itself, and soundsPlayed() would no longer
        // reflect button clicks alone.
        buttonAudio->playOnAwake = false;
        u.ButtonAudio = buttonAudio;
        u.ButtonClickAudio = clicks;
        plate = &world.createObject("Plate").addComponent<engine::TextMesh3D>();
        // A text no profile here produces, so finding "" or a name on the plate proves that the
        // start sequence wrote it.
        plate->text = "PLATE";
        u.PlakaText = plate;

        u.UserNamePanels = &panel("UserNamePanels", false);
        nameInput = &world.createObject("InputUserName").addComponent<engine::InputField>();
        u.InputUserName = nameInput;
        nameAlert = &text("UserNameAlert");
        u.UserNameAlert = nameAlert;

        // The order matters: the selected look first, the unselected one second.
        u.audioSprite = {selectedLook, unselectedLook};
        // Index 0 is the sound-on button and index 1 the sound-off button.
        u.AudioImage = {imageButton("SoundOn"), imageButton("SoundOff")};
        for (int i = 0; i < 3; ++i) u.GraphicsImage.push_back(imageButton("Graphics" + std::to_string(i)));
        for (int i = 0; i < 3; ++i) u.GamePlayImage.push_back(imageButton("Controls" + std::to_string(i)));
        u.FuelImage = imageButton("FuelGauge");
        u.FuelSprite = fuelSprites;

        u.GaragePanel = &panel("GaragePanel", false);
        u.MenuOtherPanel = &panel("MenuOtherPanel", true);
        u.CarSelectPanel = &panel("CarSelectPanel", true);
        u.CarFeturePanel = &panel("CarFeturePanel", true);
        for (int k = 0; k < 3; ++k) u.SpeedDriftSlider.push_back(&slider("Stat" + std::to_string(k), 1));
        // The table is flat with three stats per car, so stat k of car n sits at 3 * n + k. Its
        // value is n / 20 + k / 100: car 0, stat 1 gives 0.01, and the largest, car 16, stat 2,
        // gives 0.82, which still fits the sliders' maximum of 1.
        for (int n = 0; n < kCars; ++n)
            for (int k = 0; k < 3; ++k) u.SpeedDriftDefault.push_back(float(n) / 20.0f + float(k) / 100.0f);
        // Cars 0, 1, 12, 15 and 16 keep price 0. The others get 1000 or 10 times their number, for
        // example 5000 for car 5 and 90 for car 9, so no two non-zero prices are equal and a shown
        // price identifies its car.
        u.CarPrice.assign(kCars, 0);
        for (int n : {2, 3, 4, 5, 7, 8, 13, 14}) u.CarPrice[size_t(n)] = 1000 * n;
        for (int n : {6, 9, 10, 11}) u.CarPrice[size_t(n)] = 10 * n;
        moneyPrice = &text("MoneyPrice");
        goldPrice = &text("GoldPrice");
        u.CarPriceText = {moneyPrice, goldPrice};
        u.BuyCarMoney = &panel("BuyCarMoney", false);
        u.BuyCarGold = &panel("BuyCarGold", false);

        const char* panels[9] = {"CustomizeButton", "Categories", "BodyPanel", "GlassPanel", "WheelPanel",
                                 "NeonPanel", "SmokePanel", "CaliperPanel", "SuspensionPanel"};
        // Only the first entry, "CustomizeButton", begins visible.
        for (int i = 0; i < 9; ++i) u.CustomizePanel.push_back(&panel(panels[i], i == 0));
        u.BuyCustomize = &panel("BuyCustomize", false);
        u.CarMaterials = body;
        u.Carbodytexture = bodyTextures;
        u.CarBodyMetalic = {0.7f};
        u.CarBodySmoothes = {0.6f};
        u.CarGlassMaterial = glass;
        u.CarWhellMaterial = wheels;
        u.CarCaliperMaterial = calipers;
        // The three tables hold equal colours at equal indices, so a colour tells a test which
        // entry was used but not which table it came from.
        for (int i = 0; i < kLookColours; ++i) {
            u.CarGlassColor.push_back(lookColour(i));
            u.CarWhellColor.push_back(lookColour(i));
            u.CarCaliperColor.push_back(lookColour(i));
        }
        u.CarGlassTransparency = {0.5f};
        u.CarWhellMetalic = {0.9f};
        u.CarCaliperMetalic = {0.4f};
        u.NeonMaterial = neon;
        u.NeonTexture = neonTextures;
        for (int i = 0; i < kSmokeColours; ++i) u.SmokeColors.push_back(lookColour(i));
        // Rear comes first and front second.
        u.UISuspensionSlider = {&slider("RearSuspension", 1), &slider("FrontSuspension", 1)};

        SceneObject& music = world.createObject("MenuMusic");
        music.setTag("MenuSesYeni");
        music.addComponent<game::DontGameAudio>();
    }
};

} // namespace menutest
