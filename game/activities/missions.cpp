/*
 * Searches by slot number, not by index: slot 10 is the ninth entry of kMissions.
 */
#include "game/activities/missions.h"

namespace game {

const Mission* missionOfSlot(int slot) {
    for (const Mission& m : kMissions)
        if (m.slot == slot) return &m;
    return nullptr;
}

} // namespace game
