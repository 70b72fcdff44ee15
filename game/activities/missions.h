#pragma once
// The board missions: for each slot its achieved flag, its claimed flag ("Okey") and its reward.
#include "game/profile/profile_keys.h"

#include <array>

namespace game {

enum class Currency { Money, Gold };

struct Mission {
    int slot;              // the number in the names of its picture, button and claim method
    keys::MissionKeys flags; // goal: set to 1 by whatever notices it; reward: set to 1 by the board
    Currency currency;
    int reward;
};

inline constexpr std::array<Mission, 9> kMissions{{
    {1, keys::missionTime, Currency::Money, 1000},
    {2, keys::missionFuel, Currency::Money, 500},
    {3, keys::missionRepair, Currency::Money, 500},
    {4, keys::missionSixCar, Currency::Gold, 250},
    {5, keys::missionMoneyGame, Currency::Gold, 100},
    {6, keys::missionGoldGame, Currency::Money, 2500},
    {7, keys::missionDriftGame, Currency::Gold, 150},
    {8, keys::missionBallGoal, Currency::Gold, 10},
    {10, keys::missionUseRocket, Currency::Gold, 100},
}};

// The mission of a board slot; none for a slot the board does not have (9, 11 ...).
const Mission* missionOfSlot(int slot);

} // namespace game
