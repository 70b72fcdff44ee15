#include "game/profile/profile_defaults.h"

#include "game/profile/profile_keys.h"

namespace game::profile {

const std::array<Looks, kFactoryColourCars> kFactoryColours{{
    {0, 2, 2, 3, 2},      // 0
    {10, 1, 0, 10, 2},    // 1
    {4, 0, 2, 4, 2},      // 2
    {14, 14, 1, 14, 14},  // 3
    {2, 2, 2, 3, 2},      // 4
    {0, 2, 2, 3, 2},      // 5
    {3, 1, 2, 3, 3},      // 6
    {11, 2, 1, 11, 2},    // 7
    {14, 14, 1, 14, 14},  // 8
    {3, 2, 1, 3, 2},      // 9
    {2, 2, 1, 3, 2},      // 10
    {32, 1, 2, 10, 11},   // 11
    {0, 0, 0, 0, 0},      // 12, the police car keeps its livery
    {11, 1, 1, 11, 11},   // 13
    {16, 0, 1, 4, 4},     // 14
    {3, 2, 2, 3, 3},      // 15
}};

namespace {
constexpr float kFreshFuel = 100.0f;
constexpr int kFreshMoney = 1000;
constexpr int kFreshGold = 60;
constexpr int kFreshRockets = 25;
constexpr float kFreshSuspension = 0.05f; // metres, front and rear
} // namespace

void writeFactoryColours(store::ProfileStore& prefs) {
    if (prefs.getInt(keys::defMaterialsSystem) != 0) return;
    for (int n = 0; n < kFactoryColourCars; ++n) {
        const Looks& l = kFactoryColours[size_t(n)];
        prefs.setInt(keys::araba(n), l.body);
        prefs.setInt(keys::arabaCam(n), l.glass);
        prefs.setInt(keys::arabaTekerlek(n), l.wheels);
        prefs.setInt(keys::arabaCaliper(n), l.caliper);
        prefs.setInt(keys::arabaNeon(n), l.neon);
    }
    prefs.setInt(keys::defMaterialsSystem, 1);
}

void writeStarterCars(store::ProfileStore& prefs) {
    for (int n : kStarterCars) prefs.setInt(keys::car(n), 1);
}

void writeFreshProfile(store::ProfileStore& prefs) {
    prefs.setFloat(keys::fuelCapacity, kFreshFuel);
    prefs.setInt(keys::moneyDolar, kFreshMoney);
    prefs.setInt(keys::gold, kFreshGold);
    prefs.setInt(keys::rocketGame, kFreshRockets);
    for (int n = 0; n < kCarCount; ++n) {
        prefs.setFloat(keys::frontSuspension(n), kFreshSuspension);
        prefs.setFloat(keys::rearSuspension(n), kFreshSuspension);
    }
}

void liftMoneyFloor(store::ProfileStore& prefs) {
    if (prefs.getInt(keys::moneyDolar) <= 0) prefs.setInt(keys::moneyDolar, kMoneyFloor);
}

bool isOwned(const store::ProfileStore& prefs, int car) { return prefs.getInt(keys::car(car)) == 1; }

} // namespace game::profile
