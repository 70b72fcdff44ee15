#pragma once
// The board missions: for each slot its achieved flag, its claimed flag ("Okey") and its reward.
#include <array>
#include <optional>

namespace game {

enum class Currency { Money, Gold };

struct Mission {
    int slot;              // the number in the names of its picture, button and claim method
    const char* achieved;  // set to 1 by whatever notices the achievement
    const char* claimed;   // set to 1 by the board when the reward is collected
    Currency currency;
    int reward;
};

inline constexpr std::array<Mission, 9> kMissions{{
    {1, "MissionTime", "MissionTimeOkey", Currency::Money, 1000},
    {2, "MissionFuel", "MissionFuelOkey", Currency::Money, 500},
    {3, "MissionRepair", "MissionRepairOkey", Currency::Money, 500},
    {4, "MissionSixCar", "MissionSixCarOkey", Currency::Gold, 250},
    {5, "MissionMoneyGame", "MissionMoneyGameOkey", Currency::Gold, 100},
    {6, "MissionGoldGame", "MissionGoldGameOkey", Currency::Money, 2500},
    {7, "MissionDriftGame", "MissionDriftGameOkey", Currency::Gold, 150},
    {8, "MissionBallGoal", "MissionBallGoalOkey", Currency::Gold, 10},
    {10, "MissionUseRocket", "MissionUseRocketOkey", Currency::Gold, 100},
}};

// The mission of a board slot; none for a slot the board does not have (9, 11 ...).
const Mission* missionOfSlot(int slot);

} // namespace game
