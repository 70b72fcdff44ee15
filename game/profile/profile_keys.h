#pragma once
// Every ProfileStore key the game's scripts use, in one place. The texts are stored data:
// never change one. Per-car keys are a prefix and the car index in decimal ("Araba3"); the
// suspension keys put the index between "Car" and a suffix, and are also the vehicle
// package's tuning keys of the garage car "Car" + N.
#include <array>
#include <string>
#include <string_view>

namespace game::keys {

// ---- currencies, stock and counters
inline constexpr std::string_view moneyDolar = "MoneyDolar";   // int, never left at 0 or below
inline constexpr std::string_view gold = "Gold";               // int
inline constexpr std::string_view rocketGame = "RocketGame";   // int, rockets in stock
inline constexpr std::string_view fuelCapacity = "FuelCapacity"; // float, 0..100, shared by all cars
inline constexpr std::string_view useRockets = "UseRockets";   // int, rockets fired in total
inline constexpr std::string_view totalCar = "TotalCar";       // int, cars bought towards the six-car mission

// ---- selection and player
inline constexpr std::string_view currentCar = "CurrentCar";   // int, an owned car index
inline constexpr std::string_view userNamePanel = "UserNamePanel"; // int, 1 once a name is saved
inline constexpr std::string_view userName = "UserName";       // string
inline constexpr std::string_view selectedAvatar = "SelectedAvatar"; // int

// ---- settings
inline constexpr std::string_view audioPosition = "AudioPosition";     // int, 0 sound on, 1 paused
inline constexpr std::string_view graphicsLevel = "GraphicsLevel";     // int, 0..2
inline constexpr std::string_view gamePlayerLevel = "GamePlayerLevel"; // int, 0..2

// ---- initialisation flags
inline constexpr std::string_view defMaterialsSystem = "DefMaterialsSystem"; // int, 1 once factory colours are written

// ---- missions: a goal flag and the same name + "Okey" for the collected reward
struct MissionKeys {
    std::string_view goal;
    std::string_view reward;
};
inline constexpr MissionKeys missionTime{"MissionTime", "MissionTimeOkey"};
inline constexpr MissionKeys missionFuel{"MissionFuel", "MissionFuelOkey"};
inline constexpr MissionKeys missionRepair{"MissionRepair", "MissionRepairOkey"};
inline constexpr MissionKeys missionSixCar{"MissionSixCar", "MissionSixCarOkey"};
inline constexpr MissionKeys missionMoneyGame{"MissionMoneyGame", "MissionMoneyGameOkey"};
inline constexpr MissionKeys missionGoldGame{"MissionGoldGame", "MissionGoldGameOkey"};
inline constexpr MissionKeys missionDriftGame{"MissionDriftGame", "MissionDriftGameOkey"};
inline constexpr MissionKeys missionUseRocket{"MissionUseRocket", "MissionUseRocketOkey"};
inline constexpr MissionKeys missionBallGoal{"MissionBallGoal", "MissionBallGoalOkey"};

// In the order the menu's mission marker examines them.
inline constexpr std::array<MissionKeys, 9> markerMissions{
    missionTime, missionFuel, missionRepair, missionSixCar, missionMoneyGame,
    missionGoldGame, missionDriftGame, missionUseRocket, missionBallGoal};

// ---- per-car keys; n is a car index, 0 to 16
std::string car(int n);           // "Car" + n: 1 when owned
std::string araba(int n);         // body texture index
std::string arabaCam(int n);      // glass colour index
std::string arabaTekerlek(int n); // wheel-rim colour index
std::string arabaCaliper(int n);  // brake-caliper colour index
std::string arabaNeon(int n);     // neon texture index
std::string frontSuspension(int n); // float, metres: "Car" + n + "_FrontSuspensionsDistance"
std::string rearSuspension(int n);  // float, metres: "Car" + n + "_RearSuspensionsDistance"

} // namespace game::keys
