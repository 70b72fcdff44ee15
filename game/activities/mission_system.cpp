/*
 * Counts countdownTo down by the frame time and, at zero or below, stores 1 as the time mission's
 * goal flag, which the mission board reads.
 */
#include "game/activities/mission_system.h"

#include "game/profile/balance.h"
#include "game/profile/profile_keys.h"
#include "platform/engine/reflect.h"

namespace game {

void Mission_System::onUpdate() {
    auto& prefs = world().prefs();
    // Once the flag is nonzero the counting stops, so the goal is written once.
    if (prefs.getInt(keys::missionTime.goal) != 0) return;
    countdownTo -= float(world().time().deltaTime());
    if (countdownTo <= 0) prefs.setInt(keys::missionTime.goal, 1);
}

void Mission_System::AddMoney(int i) {
    profile::addToBalance(world().prefs(), keys::moneyDolar, i);
}

void Mission_System::bind(engine::TypeBuilder<Mission_System>& t) {
    t.field("countdownTo", &Mission_System::countdownTo).method("AddMoney", &Mission_System::AddMoney);
}

} // namespace game
