// UIScripts: the menu's start sequence, its frame update, leaving for other scenes and the
// small menu handlers.
#include "game/menu/scene_tables.h"
#include "game/menu/ui_scripts.h"
#include "game/profile/profile_defaults.h"
#include "game/profile/profile_keys.h"
#include "platform/vehicle/vehicle.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace game {

namespace {
// Brings the menu up from the stored profile, keeps its balances, mission marker and online state
// current each frame, and opens the other scenes. onStart fills the stand, settings and fuel gauge
// from the prefs, and the frame update reads the same prefs again, so a purchase elsewhere shows
// without being passed along. Timed steps go through invoke with a method name: the loading
// picture is put up first, and a later call hides it or loads the scene.
constexpr double kSplashSeconds = 4;
constexpr double kSceneOpenDelay = 1;
constexpr double kPlayPanelSeconds = 7;
// Compared with a strict "greater than", so 150000 is the first balance that counts; the gold
// limit is compared with >= and counts at exactly 300.
constexpr int kMoneyMissionAbove = 149999;
constexpr int kGoldMissionFrom = 300;

struct SceneOpener {
    std::string_view scene;
    std::string_view method;
};
// Pairs a scene name with the method that loads it. The method is held as text for invoke, so
// renaming one of these methods means changing its entry here too.
constexpr std::array<SceneOpener, 4> kSceneOpeners{{
    {"FreeCityMode1", "FreeCityModeOpen1"},
    {"LobbyScene", "MultiplayerModeOpen"},
    {"FreeCityMode2", "FreeCityModeOpen2"},
    {"FreeCityMode3", "FreeCityModeOpen3"},
}};
} // namespace

void UIScripts::onStart() {
    auto& prefs = world().prefs();
    profile::writeStarterCars(prefs, carTable(world()));
    // The bars come from what the cars do, computed from the car table in one place.
    if (SpeedDriftDefault.empty()) SpeedDriftDefault = carTable(world()).garageBars();
    CarIndex = prefs.getInt(keys::currentCar);
    // Needs CarIndex and the stat table filled first: the bars of car 2, at three per car, read
    // entries 6, 7 and 8. It also registers the car as the active player vehicle, which shownCar()
    // returns further down.
    showCar(CarIndex, true);

    // A nonzero flag means a name was saved before, so the loading picture covers the menu for
    // four seconds. Otherwise the name panel opens at once, with no picture over it.
    if (prefs.getInt(keys::userNamePanel) != 0) {
        setShown(UserNamePanels, false);
        if (auto* label = user_nametext.get()) label->text = prefs.getString(keys::userName);
        openLoadingPicture();
        invoke("SplashLoad", kSplashSeconds);
    } else {
        setShown(UserNamePanels, true);
        profile::writeFreshProfile(prefs);
    }

    if (auto* label = tips_text.get(); label && !TipsString.empty())
        label->text = TipsString[size_t(world().random().index(int(TipsString.size())))];

    applyToggles();
    showFuelGauge();
    holdGarageCars(); // after the fresh-profile values, which may have refilled the tank
    if (auto* car = shownCar()) car->LoadTuning();
    if (auto* plate = PlakaText.get()) plate->text = prefs.getString(keys::userName);
}

void UIScripts::showFuelGauge() {
    const float f = world().prefs().getFloat(keys::fuelCapacity);
    // Every level has a picture: an empty or overdrawn tank shows the emptiest, an overfull one
    // the fullest, and a fraction above a band's top belongs to the next band.
    if (std::isnan(f)) return;
    // Upper bounds are inclusive: 25 gives picture 0, 25.5 gives 1 and 80 gives 3. NaN is turned
    // away before this line because it fails every comparison and would show the fullest picture.
    const int picture = f <= 25 ? 0 : f <= 50 ? 1 : f <= 75 ? 2 : 3;
    if (auto* sprite = tableEntry(FuelSprite, picture, "UIScripts.FuelSprite", world())) setPicture(FuelImage, *sprite);
}

void UIScripts::onUpdate() {
    auto& prefs = world().prefs();
    // The balances shown are those before the floor, so a 0 shows for one frame.
    setNumber(dolor_text, prefs.getInt(keys::moneyDolar));
    setNumber(gold_text, prefs.getInt(keys::gold));
    setNumber(RocketText, prefs.getInt(keys::rocketGame));
    profile::liftMoneyFloor(prefs);

    // Testing the goal for 0 first means the flag is written once and stays set when the money is
    // spent again.
    if (prefs.getInt(keys::missionMoneyGame.goal) == 0 && prefs.getInt(keys::moneyDolar) > kMoneyMissionAbove)
        prefs.setInt(keys::missionMoneyGame.goal, 1);
    if (prefs.getInt(keys::missionGoldGame.goal) == 0 && prefs.getInt(keys::gold) >= kGoldMissionFrom)
        prefs.setInt(keys::missionGoldGame.goal, 1);

    // A goal of 1 with a reward of 0 is reached but not collected; one such mission is enough to
    // show the marker.
    const bool rewardWaiting = std::any_of(keys::markerMissions.begin(), keys::markerMissions.end(), [&](const keys::MissionKeys& m) {
        return prefs.getInt(m.goal) == 1 && prefs.getInt(m.reward) == 0;
    });
    setShown(MissionNokta, rewardWaiting);

    const bool online = world().services().internetReachable;
    if (auto* dot = CheckNetwork.get()) dot->color = online ? engine::Color{0, 1, 0, 1} : engine::Color{1, 0, 0, 1};
    if (auto* button = MultiplayerButton.get()) button->setEnabled(online);
}

void UIScripts::openLoadingPicture() {
    // Kept in a field because SplashLoad must later hide this same picture.
    splashindex = world().random().index(int(splashscreen.size()));
    setShown(loadingpanel, true);
    if (auto* picture = tableEntry(splashscreen, splashindex, "UIScripts.splashscreen", world())) setShown(*picture, true);
}

void UIScripts::OpenSceene(std::string scenename) {
    openLoadingPicture();
    // Any other name leaves the overlay up with nothing pending.
    for (const SceneOpener& o : kSceneOpeners)
        if (o.scene == scenename) {
            invoke(o.method, kSceneOpenDelay);
            return;
        }
}

void UIScripts::FreeCityModeOpen1() { world().loadScene("FreeCityMode1"); }
void UIScripts::FreeCityModeOpen2() { world().loadScene("FreeCityMode2"); }
void UIScripts::FreeCityModeOpen3() { world().loadScene("FreeCityMode3"); }
void UIScripts::MultiplayerModeOpen() { world().loadScene("LobbyScene"); }
void UIScripts::OpenMulti() { world().loadScene("DemoKavrin-LobbyScene"); }

void UIScripts::SplashLoad() {
    setShown(loadingpanel, false);
    // The range is tested here rather than through tableEntry, so an index without a picture is
    // passed over with no log entry.
    if (splashindex >= 0 && size_t(splashindex) < splashscreen.size()) setShown(splashscreen[size_t(splashindex)], false);
}

void UIScripts::OpenSettingsPanel() { setShown(settingpanel, true); }
void UIScripts::BackSettingsPanel() { setShown(settingpanel, false); }
// Only 0 opens the panel; any other value closes it.
void UIScripts::OpenMissionPanel(int i) { setShown(MissionPanels, i == 0); }

namespace {
void setButtonEnabled(const engine::Ref<engine::SceneObject>& o, bool on) {
    if (auto* p = o.get())
        if (auto* button = p->getComponent<engine::Button>()) button->setEnabled(on);
}
} // namespace

void UIScripts::PlayPanelAnimation() {
    setShown(PlayPanel, true);
    // Disabled until CloseAnimationPlay runs, so a second click cannot queue another close while
    // the panel is up.
    setButtonEnabled(PlayPanelButton, false);
    invoke("CloseAnimationPlay", kPlayPanelSeconds);
}

void UIScripts::CloseAnimationPlay() {
    setShown(PlayPanel, false);
    setButtonEnabled(PlayPanelButton, true);
}

void UIScripts::SiteOpenURL(std::string weburl) { world().services().openUrl(weburl); }

void UIScripts::ButtonClickAudios(int i) {
    auto* source = ButtonAudio.get();
    if (!source) return;
    if (auto* clip = tableEntry(ButtonClickAudio, i, "UIScripts.ButtonClickAudio", world())) source->playOneShot(*clip);
}

void UIScripts::playPurchaseSound() { ButtonClickAudios(0); }

} // namespace game
