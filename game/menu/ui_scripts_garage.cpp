// UIScripts: the garage stand, the car catalogue and purchases.
#include "game/cars/car_table.h"
#include "game/menu/scene_tables.h"
#include "game/menu/ui_scripts.h"
#include "game/profile/balance.h"
#include "game/profile/profile_defaults.h"
#include "game/profile/profile_keys.h"
#include "platform/vehicle/vehicle.h"

#include <algorithm>

namespace game {

namespace {
constexpr int kRocketPackPrice = 20000; // money
constexpr int kRocketPackRockets = 10;
constexpr int kRocketPackGold = 10;
constexpr int kSixCarGoal = 6;
constexpr int kLeaveCustomisation = 8; // CustomizeController: back to the car list
} // namespace

vehicle::CarController* UIScripts::shownCar() const { return vehicle::settingsOf(world()).activePlayerVehicle(); }

void UIScripts::holdGarageCars() {
    const float fuel = world().prefs().getFloat(keys::fuelCapacity);
    for (auto& car : AllCars)
        if (auto* controller = car ? car->getComponent<vehicle::CarController>() : nullptr) {
            controller->fuelConsumption = false;
            controller->fuelTank = std::clamp(fuel, 0.0f, controller->fuelTankCapacity);
        }
}

void UIScripts::showCar(int n, bool withStats) {
    // The car leaving the stand keeps what was set on it: its tuning is loaded again from the
    // store the next time it is shown.
    if (auto* leaving = shownCar(); leaving && leaving->object().activeInHierarchy()) leaving->SaveTuning();
    for (auto& car : AllCars) setShown(car, false);
    if (auto* car = tableEntry(AllCars, n, "UIScripts.AllCars", world()); car && car->get()) {
        (*car)->setActive(true);
        // The car on the stand is the package's player car, so its tuning keys are "Car" + N;
        // it stands still, so the player's input does not drive it. Its saved tuning comes
        // with it, so the suspension panel shows, and the next save keeps, what was saved.
        if (auto* controller = (*car)->getComponent<vehicle::CarController>()) {
            vehicle::settingsOf(world()).registerPlayerVehicle(*controller, false);
            controller->LoadTuning();
        }
    }
    applySavedLooks(n);
    if (!withStats) return;
    for (size_t k = 0; k < SpeedDriftSlider.size() && k < kStatsPerCar; ++k) {
        auto* bar = SpeedDriftSlider[k].get();
        if (!bar) continue;
        if (auto* stat = tableEntry(SpeedDriftDefault, int(kStatsPerCar * size_t(n) + k), "UIScripts.SpeedDriftDefault", world()))
            bar->setValue(*stat);
    }
}

void UIScripts::applySavedLooks(int n) {
    auto& prefs = world().prefs();
    auto& w = world();
    if (auto* body = materialAt(CarMaterials, n, "UIScripts.CarMaterials", w))
        if (auto* t = tableEntry(Carbodytexture, prefs.getInt(keys::araba(n)), "UIScripts.Carbodytexture", w)) body->mainTexture = *t;
    if (auto* glass = materialAt(CarGlassMaterial, n, "UIScripts.CarGlassMaterial", w))
        if (auto* c = tableEntry(CarGlassColor, prefs.getInt(keys::arabaCam(n)), "UIScripts.CarGlassColor", w)) glass->color = *c;
    if (auto* wheels = materialAt(CarWhellMaterial, n, "UIScripts.CarWhellMaterial", w))
        if (auto* c = tableEntry(CarWhellColor, prefs.getInt(keys::arabaTekerlek(n)), "UIScripts.CarWhellColor", w)) wheels->color = *c;
    if (auto* caliper = materialAt(CarCaliperMaterial, n, "UIScripts.CarCaliperMaterial", w))
        if (auto* c = tableEntry(CarCaliperColor, prefs.getInt(keys::arabaCaliper(n)), "UIScripts.CarCaliperColor", w)) caliper->color = *c;
    if (auto* neon = materialAt(NeonMaterial, n, "UIScripts.NeonMaterial", w))
        if (auto* t = tableEntry(NeonTexture, prefs.getInt(keys::arabaNeon(n)), "UIScripts.NeonTexture", w)) neon->textures["_ShadowTex"] = *t;
}

void UIScripts::OpenGarage() {
    setShown(GaragePanel, true);
    setShown(MenuOtherPanel, false);
    CarIndexSystem(CarIndex);
}

void UIScripts::CarIndexSystem(int index) {
    if (index < 0 || size_t(index) >= AllCars.size()) {
        world().log().write("UIScripts.CarIndexSystem: no garage car " + std::to_string(index) + " (AllCars holds " +
                            std::to_string(AllCars.size()) + ")");
        return;
    }
    CarIndex = index;
    showCar(index, true);
    auto& prefs = world().prefs();
    auto customiseButton = [&](bool shown) {
        if (!CustomizePanel.empty()) setShown(CustomizePanel[0], shown);
    };
    if (profile::isOwned(prefs, index)) {
        setShown(BuyCarMoney, false);
        setShown(BuyCarGold, false);
        customiseButton(index != kPoliceCar);
        prefs.setInt(keys::currentCar, index); // browsing to an owned car selects it
        return;
    }
    const CarOffer offer = carTable(world()).offer(index);
    if (offer != CarOffer::Money && offer != CarOffer::Gold) return; // the buttons keep their state
    const int* price = tableEntry(CarPrice, index, "UIScripts.CarPrice", world());
    const int label = offer == CarOffer::Money ? 0 : 1;
    if (auto* text = tableEntry(CarPriceText, label, "UIScripts.CarPriceText", world()); text && price)
        setNumber(*text, *price);
    setShown(BuyCarMoney, offer == CarOffer::Money);
    setShown(BuyCarGold, offer == CarOffer::Gold);
    customiseButton(false);
}

void UIScripts::BuyCar() {
    const int n = CarIndex;
    const CarOffer offer = carTable(world()).offer(n);
    if (offer != CarOffer::Money && offer != CarOffer::Gold) return;
    const int* price = tableEntry(CarPrice, n, "UIScripts.CarPrice", world());
    if (!price) return;
    auto& prefs = world().prefs();
    const std::string_view currency = offer == CarOffer::Money ? keys::moneyDolar : keys::gold;
    const int balance = prefs.getInt(currency);
    if (balance < *price) return; // refused without a word; the player may try again later

    prefs.setInt(keys::car(n), 1);
    prefs.setInt(keys::currentCar, n);
    prefs.setInt(currency, balance - *price);
    setShown(BuyCarMoney, false);
    setShown(BuyCarGold, false);
    if (!CustomizePanel.empty()) setShown(CustomizePanel[0], true);

    playPurchaseSound();
    if (prefs.getInt(keys::missionSixCar.goal) == 0) {
        const int bought = prefs.getInt(keys::totalCar) + 1;
        prefs.setInt(keys::totalCar, bought);
        if (bought == kSixCarGoal) prefs.setInt(keys::missionSixCar.goal, 1);
    }
}

void UIScripts::BuyRocket() {
    auto& prefs = world().prefs();
    const int money = prefs.getInt(keys::moneyDolar);
    if (money < kRocketPackPrice) return;
    profile::addToBalance(prefs, keys::rocketGame, kRocketPackRockets);
    profile::addToBalance(prefs, keys::gold, kRocketPackGold);
    prefs.setInt(keys::moneyDolar, money - kRocketPackPrice);
    playPurchaseSound();
}

void UIScripts::CloseGarage() {
    if (auto* car = shownCar()) {
        car->SetSmokePreview(false);
        car->SaveTuning();
    }
    // The garage may be closed from inside a part panel: the next visit starts at the car list,
    // and nothing previewed can be bought any more.
    CustomizeController(kLeaveCustomisation);
    setShown(BuyCustomize, false);
    setShown(GaragePanel, false);
    setShown(MenuOtherPanel, true);
    // Back to the selected car, which also undoes a preview that was not bought.
    CarIndex = world().prefs().getInt(keys::currentCar);
    CarIndexSystem(CarIndex);
}

} // namespace game
