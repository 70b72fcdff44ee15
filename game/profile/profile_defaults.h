#pragma once
// What a profile starts with: the factory colours of each car and the starter cars (both from
// the car table), the values a profile gets while no name is saved, and the money floor.
#include "game/cars/car_table.h"
#include "platform/store/profile_store.h"

namespace game::profile {

inline constexpr int kCarCount = 17; // car indices 0..16 have suspension keys; 16 cannot be obtained
inline constexpr int kMoneyFloor = 100;

// Writes the five look keys of every car of the table, car 0 first, then "DefMaterialsSystem" = 1;
// does nothing when that flag is already set, so the player's choices survive.
void writeFactoryColours(store::ProfileStore& prefs, const CarTable& cars);
// "Car" + N = 1 for the starter cars, in their order.
void writeStarterCars(store::ProfileStore& prefs, const CarTable& cars);
// Fuel, money, gold, rockets, then both suspension travels of every car, in that order.
void writeFreshProfile(store::ProfileStore& prefs);
// A money balance of 0 or below becomes kMoneyFloor.
void liftMoneyFloor(store::ProfileStore& prefs);
// Only exactly 1 means owned.
bool isOwned(const store::ProfileStore& prefs, int car);

} // namespace game::profile
