/*
 * Connects a spawned car to the player's profile and the HUD. Creation looks up the plate, the
 * vehicle and the HUD script; the start paints the car and attaches the drift scorer. From then on
 * a repeating payout moves the scorer's totalMoney into the saved balance, while each fixed step
 * watches the tank and the balance. The siren button calls back into this script on a click.
 */
#include "game/city/get_car_controller.h"

#include "game/cars/car_table.h"
#include "game/city/car_drifting_game.h"
#include "game/city/city_names.h"
#include "game/city/extra_game_ui_scripts.h"
#include "game/profile/balance.h"
#include "game/profile/profile_defaults.h"
#include "game/profile/profile_keys.h"
#include "platform/vehicle/vehicle.h"

#include <cstdint>
#include <cmath>

namespace game {

namespace {
// Both the wait before the first payout and the time between payouts. Until then drift money
// exists only in the scorer, not in the saved balance.
constexpr double kPayoutSeconds = 15;

// Entry `i` of a looks table, or null with a log line naming the table: a stored index the
// table does not hold leaves that part of the car as the template made it.
template <class T>
const T* lookAt(const std::vector<T>& table, int i, const char* tableName, engine::World& world) {
    // The pointer leads into the table itself, so it must be used before the table changes.
    if (i >= 0 && size_t(i) < table.size()) return &table[size_t(i)];
    world.log().write(std::string("GetCarController.") + tableName + " has no entry " + std::to_string(i) + " (it holds " +
                      std::to_string(table.size()) + ")");
    return nullptr;
}

// Whole money of a drift pool, dropping the fraction; a pool past the balance's range is capped.
int32_t wholeMoney(float pool) {
    // NaN fails both comparisons below and would reach the cast, which is undefined for it.
    if (std::isnan(pool)) return 0;
    // float(INT32_MAX) rounds up to 2147483648, so the test has to be >= to catch that value as
    // well. Anything smaller fits, and the cast cuts towards zero: 12.7 becomes 12.
    if (pool >= float(INT32_MAX)) return INT32_MAX;
    if (pool <= float(INT32_MIN)) return INT32_MIN;
    return int32_t(pool);
}
} // namespace

void GetCarController::bind(engine::TypeBuilder<GetCarController>& t) {
    t.field("plakam", &GetCarController::plakam)
        .field("targetVehicle", &GetCarController::targetVehicle)
        .field("uigamescripts", &GetCarController::uigamescripts)
        .field("CarMaterial", &GetCarController::CarMaterial)
        .field("NeonMaterial", &GetCarController::NeonMaterial)
        .field("CaliperMaterial", &GetCarController::CaliperMaterial)
        .field("GlassMaterial", &GetCarController::GlassMaterial)
        .field("WhellMaterial", &GetCarController::WhellMaterial)
        .field("AllColor", &GetCarController::AllColor)
        .field("CarTexture", &GetCarController::CarTexture)
        .field("NeonTexture", &GetCarController::NeonTexture)
        .field("cardrift", &GetCarController::cardrift)
        .field("SirenButton", &GetCarController::SirenButton)
        .field("Sirenler", &GetCarController::Sirenler)
        .field("indexsiren", &GetCarController::indexsiren)
        .method("AddMoneySystem", &GetCarController::AddMoneySystem)
        .method("PoliceCarSiren", &GetCarController::PoliceCarSiren);
}

// Each lookup may come back empty; the code using these references tests them first.
void GetCarController::onCreate() {
    plakam = object().getComponentInChildren<engine::TextMesh3D>();
    if (auto* plate = plakam.get()) plate->text = world().prefs().getString(keys::userName);
    targetVehicle = object().getComponentInChildren<vehicle::CarController>();
    engine::SceneObject* hud = world().find(city::kHudObject);
    uigamescripts = hud ? hud->getComponent<ExtraGameUIScripts>() : nullptr;
}

void GetCarController::onStart() {
    if (world().prefs().getInt(keys::currentCar) != kPoliceCar) applySavedLooks();
    // The scorer is added at run time to this same object, where it looks for the
    // vehicle::CarController in its own onStart.
    cardrift = &object().addComponent<CarDriftingGame>();
    invokeRepeating("AddMoneySystem", kPayoutSeconds, kPayoutSeconds);
    if (world().prefs().getInt(keys::currentCar) == kPoliceCar) wireSirenButton();
}

// Reads the five saved look indices under keys made for the current car. Glass, wheels and
// calipers share the AllColor table, while body and neon have texture tables of their own. The
// materials are changed in place, so whatever else shares them changes too.
void GetCarController::applySavedLooks() {
    auto& w = world();
    auto& prefs = w.prefs();
    auto car = [&] { return prefs.getInt(keys::currentCar); };
    // The table is looked up before the material is tested, so a bad index is logged even when
    // there is no material to paint.
    if (auto* texture = lookAt(CarTexture, prefs.getInt(keys::araba(car())), "CarTexture", w); texture && CarMaterial)
        CarMaterial->mainTexture = *texture;
    if (auto* c = lookAt(AllColor, prefs.getInt(keys::arabaCam(car())), "AllColor", w); c && GlassMaterial) GlassMaterial->color = *c;
    if (auto* c = lookAt(AllColor, prefs.getInt(keys::arabaTekerlek(car())), "AllColor", w); c && WhellMaterial) WhellMaterial->color = *c;
    if (auto* c = lookAt(AllColor, prefs.getInt(keys::arabaCaliper(car())), "AllColor", w); c && CaliperMaterial)
        CaliperMaterial->color = *c;
    if (auto* texture = lookAt(NeonTexture, prefs.getInt(keys::arabaNeon(car())), "NeonTexture", w); texture && NeonMaterial)
        NeonMaterial->textures["_ShadowTex"] = *texture;
}

// Runs for the police car only. Without the button the siren lights stay as the template set them,
// and the log tells why.
void GetCarController::wireSirenButton() {
    engine::SceneObject* tagged = world().findWithTag(city::kSirenButtonTag);
    SirenButton = tagged ? tagged->getComponent<engine::Button>() : nullptr;
    if (auto* button = SirenButton.get()) {
        // The button may outlive the car within a frame; a removed car ignores the click.
        engine::Ref<GetCarController> self(this);
        button->onClick.addListener([self](const engine::Json&) {
            if (auto* me = self.get()) me->PoliceCarSiren();
        });
    } else {
        world().log().write("GetCarController: no active button tagged \"SirenButton\" for the police car's siren");
    }
}

void GetCarController::AddMoneySystem() {
    CarDriftingGame* drift = cardrift.get();
    if (!drift) return;
    auto& prefs = world().prefs();
    const int32_t balance = profile::saturatingAdd(prefs.getInt(keys::moneyDolar), wholeMoney(drift->totalMoney));
    prefs.setInt(keys::moneyDolar, balance);
    // Emptying the pool makes sure that the same money is not paid again in 15 seconds. A pool of
    // 12.7 pays 12, and the fraction goes with it.
    drift->totalMoney = 0;
    world().log().write("Drift payout: money " + std::to_string(balance));
}

void GetCarController::onFixedStep() {
    auto& prefs = world().prefs();
    // While the tank stays empty this repeats on each step, so a panel that the player closes
    // comes back until fuel is bought.
    if (const auto* car = targetVehicle.get(); car && car->fuelTank <= 0)
        if (auto* hud = uigamescripts.get()) {
            hud->OpenFuelBuyNow();
            // A dry tank and too little money for a refuel would leave the player nothing to do
            // but leave the city: like the floor below, the balance is lifted to one refuel.
            if (prefs.getInt(keys::moneyDolar) < hud->FuelMoney) prefs.setInt(keys::moneyDolar, hud->FuelMoney);
        }
    // Runs whatever the tank holds, and so also after a refuel that has spent the whole balance.
    profile::liftMoneyFloor(prefs);
}

// indexsiren holds what the next press does: 1 switches the lights on, 0 switches them off, and
// another value does nothing. It flips even when there are no lights to switch.
void GetCarController::PoliceCarSiren() {
    engine::SceneObject* lights = Sirenler.get();
    if (indexsiren == 1) {
        if (lights) lights->setActive(true);
        indexsiren = 0;
    } else if (indexsiren == 0) {
        if (lights) lights->setActive(false);
        indexsiren = 1;
    }
}

} // namespace game
