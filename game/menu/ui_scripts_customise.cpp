// UIScripts: customisation of the car on the stand: panels, previews, paid looks, and the free
// tyre smoke and suspension that the vehicle package saves as tuning.
#include "game/menu/scene_tables.h"
#include "game/menu/ui_scripts.h"
#include "game/profile/profile_keys.h"
#include "platform/vehicle/vehicle.h"

namespace game {

namespace {
constexpr int kLookPrice = 500; // money, for each body, glass, wheel, neon or caliper choice
constexpr float kSliderPerMetre = 3; // a suspension slider shows 3 x the travel in metres

// Panel entries of CustomizePanel.
enum Panel : int { kCustomiseButton = 0, kCategories = 1, kSuspensionPanel = 8 };
// Categories of CustomizeController.
enum Category : int { kEnter = 0, kBody = 1, kGlass = 2, kWheels = 3, kNeon = 4, kSmoke = 5, kCalipers = 6, kSuspension = 7, kLeave = 8 };
} // namespace

// Hides all panels first and then shows those of the chosen category, so no panel of the previous
// category stays open. The index is kept in customizeindex, which CarColorSelecetBuy reads later
// to know what is being bought.
void UIScripts::CustomizeController(int index) {
    customizeindex = index;
    for (auto& panel : CustomizePanel) setShown(panel, false);
    auto showPanel = [&](int entry) {
        // An entry that the scene lacks is logged and skipped, and the rest of the switch still
        // runs.
        if (auto* panel = tableEntry(CustomizePanel, entry, "UIScripts.CustomizePanel", world())) setShown(*panel, true);
    };
    switch (index) {
    case kEnter:
        showPanel(kCategories);
        setShown(CarSelectPanel, false);
        setShown(CarFeturePanel, false);
        break;
    case kBody: case kGlass: case kWheels: case kNeon: case kCalipers:
        // A part panel sits one entry after its category number: kBody is 1 and shows entry 2,
        // kCalipers is 6 and shows entry 7.
        showPanel(index + 1);
        break;
    case kSmoke:
        showPanel(index + 1);
        // The preview runs while the smoke panel is open; CustumizePanelBack turns it off again.
        if (auto* car = shownCar()) car->SetSmokePreview(true);
        break;
    case kSuspension:
        // The categories stay visible beside the sliders here, unlike with the other part panels.
        showPanel(kCategories);
        showPanel(kSuspensionPanel);
        // Sets the sliders to the car's present travel, reading the left wheel for its whole axle.
        // A travel of 0.2 m shows as 0.6. Each slider is checked by itself, as the scene may
        // supply one, both or neither.
        if (auto* car = shownCar()) {
            using vehicle::WheelSlot;
            if (UISuspensionSlider.size() > 0 && UISuspensionSlider[0])
                UISuspensionSlider[0]->setValue(car->suspensionDistance(WheelSlot::RearLeft) * kSliderPerMetre);
            if (UISuspensionSlider.size() > 1 && UISuspensionSlider[1])
                UISuspensionSlider[1]->setValue(car->suspensionDistance(WheelSlot::FrontLeft) * kSliderPerMetre);
        }
        break;
    case kLeave:
        showPanel(kCustomiseButton);
        setShown(CarSelectPanel, true);
        setShown(CarFeturePanel, true);
        break;
    default:
        break; // every panel stays hidden
    }
}

void UIScripts::CustumizePanelBack(int index) {
    // Any other index is ignored, so the panels and previews stay as they are.
    if (index != 0) return;
    for (auto& panel : CustomizePanel) setShown(panel, false);
    if (auto* panel = tableEntry(CustomizePanel, kCategories, "UIScripts.CustomizePanel", world())) setShown(*panel, true);
    if (auto* car = shownCar()) {
        car->SetSmokePreview(false);
        // Stores the suspension travel set with the sliders, since their handlers change the car
        // without saving.
        car->SaveTuning();
    }
    // The previews are about to be dropped, so there is nothing left to buy.
    setShown(BuyCustomize, false);
    // The saved looks of the selected car replace any preview not bought; the stat bars stay.
    CarIndex = world().prefs().getInt(keys::currentCar);
    showCar(CarIndex, false);
}

namespace {
// Metallic and glossiness always come from entry 0 of their tables, whatever the choice.
void setFromFirst(engine::Material& m, const char* property, const std::vector<float>& values) {
    // With an empty table the material keeps the value it has.
    if (!values.empty()) m.floats[property] = values.front();
}
} // namespace

// The five look previews share one pattern: remember the choice, change the material of the car on
// the stand, and offer the purchase if the choice differs from the saved one. The profile is not
// written until CarColorSelecetBuy runs.
void UIScripts::CarColorSelect(int i) {
    carcolorindex = i;
    if (auto* body = materialAt(CarMaterials, CarIndex, "UIScripts.CarMaterials", world())) {
        // An index outside the table is logged and leaves the old texture in place.
        if (auto* t = tableEntry(Carbodytexture, i, "UIScripts.Carbodytexture", world())) body->mainTexture = *t;
        setFromFirst(*body, "_Metallic", CarBodyMetalic);
        setFromFirst(*body, "_Glossiness", CarBodySmoothes);
    }
    // With look 2 saved, choosing 4 shows the buy button and going back to 2 hides it, so the
    // player is not offered a look already in use.
    setShown(BuyCustomize, i != world().prefs().getInt(keys::araba(CarIndex)));
}

void UIScripts::CarColorGlassSelect(int i) {
    carglassindex = i;
    if (auto* glass = materialAt(CarGlassMaterial, CarIndex, "UIScripts.CarGlassMaterial", world()))
        if (auto* c = tableEntry(CarGlassColor, i, "UIScripts.CarGlassColor", world())) glass->color = *c;
    setShown(BuyCustomize, i != world().prefs().getInt(keys::arabaCam(CarIndex)));
}

void UIScripts::CarColorWhellSelect(int i) {
    carwhellindex = i;
    if (auto* wheels = materialAt(CarWhellMaterial, CarIndex, "UIScripts.CarWhellMaterial", world())) {
        if (auto* c = tableEntry(CarWhellColor, i, "UIScripts.CarWhellColor", world())) wheels->color = *c;
        setFromFirst(*wheels, "_Metallic", CarWhellMetalic);
    }
    setShown(BuyCustomize, i != world().prefs().getInt(keys::arabaTekerlek(CarIndex)));
}

void UIScripts::CarColorCaliperSelect(int i) {
    caliperindex = i;
    if (auto* caliper = materialAt(CarCaliperMaterial, CarIndex, "UIScripts.CarCaliperMaterial", world())) {
        if (auto* c = tableEntry(CarCaliperColor, i, "UIScripts.CarCaliperColor", world())) caliper->color = *c;
        setFromFirst(*caliper, "_Metallic", CarCaliperMetalic);
    }
    setShown(BuyCustomize, i != world().prefs().getInt(keys::arabaCaliper(CarIndex)));
}

void UIScripts::CarNeonSelect(int i) {
    carneonindex = i;
    // The neon picture goes into a named texture slot, so mainTexture, which the body preview
    // replaces, is untouched here.
    if (auto* neon = materialAt(NeonMaterial, CarIndex, "UIScripts.NeonMaterial", world()))
        if (auto* t = tableEntry(NeonTexture, i, "UIScripts.NeonTexture", world())) neon->textures["_ShadowTex"] = *t;
    setShown(BuyCustomize, i != world().prefs().getInt(keys::arabaNeon(CarIndex)));
}

// The open category selects both the profile key and the remembered choice, so one purchase covers
// one part. With category 2, carglassindex 3 and 1200 money, it stores 3 under arabaCam for this
// car and leaves 700.
void UIScripts::CarColorSelecetBuy() {
    const int n = CarIndex;
    std::string key;
    int choice = 0;
    switch (customizeindex) {
    case kBody: key = keys::araba(n); choice = carcolorindex; break;
    case kGlass: key = keys::arabaCam(n); choice = carglassindex; break;
    case kWheels: key = keys::arabaTekerlek(n); choice = carwhellindex; break;
    case kNeon: key = keys::arabaNeon(n); choice = carneonindex; break;
    case kCalipers: key = keys::arabaCaliper(n); choice = caliperindex; break;
    default: return; // smoke and suspension are free; the other panels sell nothing
    }
    auto& prefs = world().prefs();
    const int money = prefs.getInt(keys::moneyDolar);
    // Exactly 500 is enough and leaves 0. The test comes before both writes, so a refused purchase
    // changes neither the look nor the money.
    if (money < kLookPrice) return; // the preview and the buy button stay
    prefs.setInt(key, choice);
    prefs.setInt(keys::moneyDolar, money - kLookPrice);
    setShown(BuyCustomize, false);
    playPurchaseSound();
}

// Smoke costs nothing, so the choice is applied and saved at once instead of waiting for a
// purchase.
void UIScripts::SmokeColor(int i) {
    auto* car = shownCar();
    if (!car) return;
    car->SetSmokePreview(true);
    // An unknown colour index is logged and the car keeps its smoke colour.
    if (auto* c = tableEntry(SmokeColors, i, "UIScripts.SmokeColors", world())) car->SetSmokeColor(0, *c);
    car->SaveTuning();
}

// The travel reaches the ProfileStore with the next tuning save.
void UIScripts::SuspansiyonSlider(Ref<engine::Slider> slider) {
    // Turns the slider value back into metres, the reverse of what CustomizeController does when
    // it opens the panel: 0.9 becomes 0.3 m. With no car on the stand or no slider, nothing
    // happens.
    if (auto* car = shownCar(); car && slider) car->SetRearSuspensionsDistance(slider->value() / kSliderPerMetre);
}

void UIScripts::SuspansiyonSliderOn(Ref<engine::Slider> slider) {
    // Does the same for the front axle. CustumizePanelBack and SmokeColor are the places here that
    // save the tuning.
    if (auto* car = shownCar(); car && slider) car->SetFrontSuspensionsDistance(slider->value() / kSliderPerMetre);
}

} // namespace game
