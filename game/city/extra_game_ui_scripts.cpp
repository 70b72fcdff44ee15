/*
 * Runs the city HUD's buttons and panels on the saved profile and the player's car. One second
 * after the start it looks up the car's set-up script, through which a fuel purchase later reaches
 * the vehicle. Button handlers act at once or schedule a second method by its bound name, as going
 * home and resting the reset button do. The preset colours are instead refreshed on each frame
 * from the vehicle settings, so they follow a change made elsewhere.
 */
#include "game/city/extra_game_ui_scripts.h"

#include "game/city/city_names.h"
#include "game/city/get_car_controller.h"
#include "game/cars/car_table.h"
#include "game/profile/profile_keys.h"
#include "platform/vehicle/vehicle.h"

#include <array>

namespace game {

namespace {
constexpr double kFindCarDelay = 1;
constexpr double kLoadingScreenSeconds = 2;
constexpr double kResetRestSeconds = 3;
// Presses of the reset button that are carried out before it rests.
constexpr int kResetsInARow = 2;
constexpr float kFullTank = 100;

void playClick(const engine::Ref<engine::AudioSource>& source, const std::shared_ptr<engine::AudioClip>& clip) {
    if (auto* s = source.get()) s->playOneShot(clip);
}
} // namespace

void ExtraGameUIScripts::bind(engine::TypeBuilder<ExtraGameUIScripts>& t) {
    t.field("FuelBuyNow", &ExtraGameUIScripts::FuelBuyNow)
        .field("FuelMoney", &ExtraGameUIScripts::FuelMoney)
        .field("carconttollers", &ExtraGameUIScripts::carconttollers)
        .field("ButtonAudio", &ExtraGameUIScripts::ButtonAudio)
        .field("ButtonClickAudio", &ExtraGameUIScripts::ButtonClickAudio)
        .field("ButtonImage", &ExtraGameUIScripts::ButtonImage)
        .field("ButtonColor", &ExtraGameUIScripts::ButtonColor)
        .field("LoadingScene", &ExtraGameUIScripts::LoadingScene)
        .field("ResetButton", &ExtraGameUIScripts::ResetButton)
        .field("resetindex", &ExtraGameUIScripts::resetindex)
        .field("SirenButton", &ExtraGameUIScripts::SirenButton)
        .field("ButtonAdudioSourceNew", &ExtraGameUIScripts::ButtonAdudioSourceNew)
        .field("ButtonClickAudioClips", &ExtraGameUIScripts::ButtonClickAudioClips)
        .method("GetCarCompanent", &ExtraGameUIScripts::GetCarCompanent)
        .method("ReturnHome", &ExtraGameUIScripts::ReturnHome)
        .method("LoadingScrenNew", &ExtraGameUIScripts::LoadingScrenNew)
        .method("OpenFuelBuyNow", &ExtraGameUIScripts::OpenFuelBuyNow)
        .method("BuyFuelMoney", &ExtraGameUIScripts::BuyFuelMoney)
        .method("ResetMyCar", &ExtraGameUIScripts::ResetMyCar)
        .method("ResetIndexClear", &ExtraGameUIScripts::ResetIndexClear)
        .method("ButtonClickAudios", &ExtraGameUIScripts::ButtonClickAudios)
        .method("ButtonSesAc", &ExtraGameUIScripts::ButtonSesAc);
}

void ExtraGameUIScripts::onStart() {
    invoke("GetCarCompanent", kFindCarDelay);
    // In other scenes the siren button stays as the scene set it.
    if (city::isCityScene(world().sceneName()))
        if (auto* button = SirenButton.get()) button->setActive(world().prefs().getInt(keys::currentCar) == kPoliceCar);
}

// The car is found by name, so it must already have been spawned and named. If it is not found,
// the reference stays empty and BuyFuelMoney sells nothing.
void ExtraGameUIScripts::GetCarCompanent() {
    const std::string name = city::carName(world().prefs().getInt(keys::currentCar));
    engine::SceneObject* car = world().find(name);
    carconttollers = car ? car->getComponent<GetCarController>() : nullptr;
    if (!carconttollers) world().log().write("ExtraGameUIScripts: no car \"" + name + "\" with GetCarController; fuel cannot be sold");
}

// Shows one loading screen at random, or none if the list is empty; the garage is loaded after the
// delay in either case.
void ExtraGameUIScripts::ReturnHome() {
    if (!LoadingScene.empty())
        if (auto* screen = LoadingScene[size_t(world().random().index(int(LoadingScene.size())))].get()) screen->setActive(true);
    invoke("LoadingScrenNew", kLoadingScreenSeconds);
}

void ExtraGameUIScripts::LoadingScrenNew() { world().loadScene(std::string(city::kGarageScene)); }

void ExtraGameUIScripts::OpenFuelBuyNow() {
    // GetCarController calls this on each fixed step while the tank is empty, so a panel that is
    // already open is left alone.
    if (auto* panel = FuelBuyNow.get(); panel && !panel->activeSelf()) panel->setActive(true);
}

// Only option 0 is sold. The price and the car are both checked before anything changes, so a
// refused purchase costs nothing. A balance equal to the price is enough: 200 money at a price of
// 200 buys the fuel and leaves 0.
void ExtraGameUIScripts::BuyFuelMoney(int i) {
    if (i != 0) return;
    auto& prefs = world().prefs();
    if (prefs.getInt(keys::moneyDolar) < FuelMoney) return;
    GetCarController* setup = carconttollers.get();
    vehicle::CarController* car = setup ? setup->targetVehicle.get() : nullptr;
    // Without a car to fill, the player keeps his money.
    if (!car) return;
    // Filled before the save, which would otherwise run on the old level, and before the panel
    // closes, since an empty tank would open it again on the next fixed step.
    car->fuelTank = kFullTank;
    prefs.setInt(keys::moneyDolar, prefs.getInt(keys::moneyDolar) - FuelMoney);
    car->SaveFuelCapacty();
    if (auto* panel = FuelBuyNow.get()) panel->setActive(false);
}

// Presses one and two reset the car; the third only disables the button and starts the rest. The
// count is not timed: two presses far apart still add up, and it returns to 0 only through
// ResetIndexClear.
void ExtraGameUIScripts::ResetMyCar() {
    ++resetindex;
    if (resetindex > kResetsInARow) {
        invoke("ResetIndexClear", kResetRestSeconds);
        if (auto* button = ResetButton.get()) button->interactable = false;
        return;
    }
    auto& settings = vehicle::settingsOf(world());
    if (auto* car = settings.activePlayerVehicle()) car->ResetCarNew();
    // The preset goes back to everyday driving even when there is no active car to reset.
    settings.selectPreset(vehicle::kEverydayPreset);
    if (auto* button = ResetButton.get()) button->interactable = true;
}

void ExtraGameUIScripts::ResetIndexClear() {
    resetindex = 0;
    if (auto* button = ResetButton.get()) button->interactable = true;
}

void ExtraGameUIScripts::ButtonClickAudios() { playClick(ButtonAudio, ButtonClickAudio); }
void ExtraGameUIScripts::ButtonSesAc() { playClick(ButtonAdudioSourceNew, ButtonClickAudioClips); }

void ExtraGameUIScripts::onUpdate() {
    // Both colours are read below, so a shorter list leaves the images untouched.
    if (ButtonColor.size() < 2) return;
    const int preset = vehicle::settingsOf(world()).selectedPreset;
    // Maps the preset to its place in ButtonImage; a preset other than drift or sporty lights the
    // first. With drift selected, image 1 gets ButtonColor[0] and images 0 and 2 get
    // ButtonColor[1].
    const int lit = preset == vehicle::kDriftPreset ? 1 : preset == vehicle::kSportyPreset ? 2 : 0;
    for (size_t i = 0; i < ButtonImage.size() && i < 3; ++i)
        if (auto* image = ButtonImage[i].get()) image->color = ButtonColor[int(i) == lit ? 0 : 1];
}

} // namespace game
