#pragma once
// What a profile starts with: the factory colours of each car, the starter cars, the values a
// profile gets while no name is saved, and the money floor.
#include "platform/store/profile_store.h"

#include <array>

namespace game::profile {

inline constexpr int kCarCount = 17;        // car indices 0..16; 16 cannot be obtained
inline constexpr int kFactoryColourCars = 16; // cars 0..15 get factory colours
inline constexpr std::array<int, 4> kStarterCars{0, 1, 12, 15};
inline constexpr int kMoneyFloor = 100;

struct Looks {
    int body, glass, wheels, caliper, neon; // "Araba", "ArabaCam", "ArabaTekerlek", "ArabaCaliper", "ArabaNeon"
};
extern const std::array<Looks, kFactoryColourCars> kFactoryColours;

// Writes every car's five look keys, car 0 first, then "DefMaterialsSystem" = 1; does nothing
// when that flag is already set, so the player's choices survive.
void writeFactoryColours(store::ProfileStore& prefs);
// "Car" + N = 1 for the starter cars, in their order.
void writeStarterCars(store::ProfileStore& prefs);
// Fuel, money, gold, rockets, then both suspension travels of every car, in that order.
void writeFreshProfile(store::ProfileStore& prefs);
// A money balance of 0 or below becomes kMoneyFloor.
void liftMoneyFloor(store::ProfileStore& prefs);
// Only exactly 1 means owned.
bool isOwned(const store::ProfileStore& prefs, int car);

} // namespace game::profile
