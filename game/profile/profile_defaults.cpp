/*
 * Fills a profile with its starting values. Only the colours guard themselves with a stored flag;
 * the fresh values and starter cars are written whenever asked, so the caller decides when that is
 * right.
 */
#include "game/profile/profile_defaults.h"

#include "game/profile/profile_keys.h"

namespace game::profile {

namespace {
constexpr float kFreshFuel = 100.0f;
constexpr int kFreshMoney = 1000;
constexpr int kFreshGold = 60;
constexpr int kFreshRockets = 25;
constexpr float kFreshSuspension = 0.05f; // metres, front and rear
} // namespace

void writeFactoryColours(store::ProfileStore& prefs, const CarTable& cars) {
    if (prefs.getInt(keys::defMaterialsSystem) != 0) return;
    for (int n = 0; n < cars.size(); ++n) {
        const Looks& l = cars.car(n).factoryLooks;
        prefs.setInt(keys::araba(n), l.body);
        prefs.setInt(keys::arabaCam(n), l.glass);
        prefs.setInt(keys::arabaTekerlek(n), l.wheels);
        prefs.setInt(keys::arabaCaliper(n), l.caliper);
        prefs.setInt(keys::arabaNeon(n), l.neon);
    }
    // Set after all the looks, so a run that stops halfway is repeated in full next time.
    prefs.setInt(keys::defMaterialsSystem, 1);
}

void writeStarterCars(store::ProfileStore& prefs, const CarTable& cars) {
    for (int n : cars.starters()) prefs.setInt(keys::car(n), 1);
}

void writeFreshProfile(store::ProfileStore& prefs) {
    prefs.setFloat(keys::fuelCapacity, kFreshFuel);
    prefs.setInt(keys::moneyDolar, kFreshMoney);
    prefs.setInt(keys::gold, kFreshGold);
    prefs.setInt(keys::rocketGame, kFreshRockets);
    // Runs over the fixed count, not the car table, so keys 0 to 16 are written whatever the table
    // holds.
    for (int n = 0; n < kCarCount; ++n) {
        prefs.setFloat(keys::frontSuspension(n), kFreshSuspension);
        prefs.setFloat(keys::rearSuspension(n), kFreshSuspension);
    }
}

void liftMoneyFloor(store::ProfileStore& prefs) {
    // A balance of 0 or -50 becomes 100, while 1 stays 1.
    if (prefs.getInt(keys::moneyDolar) <= 0) prefs.setInt(keys::moneyDolar, kMoneyFloor);
}

bool isOwned(const store::ProfileStore& prefs, int car) { return prefs.getInt(keys::car(car)) == 1; }

} // namespace game::profile
