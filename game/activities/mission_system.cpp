#include "game/activities/mission_system.h"

#include "game/activities/missions.h"

namespace game {

void Mission_System::onUpdate() {
    const Mission& time = *missionOfSlot(1);
    auto& prefs = world().prefs();
    if (prefs.getInt(time.achieved) != 0) return;
    countdownTo -= float(world().time().deltaTime());
    if (countdownTo <= 0) prefs.setInt(time.achieved, 1);
}

void Mission_System::AddMoney(int i) {
    auto& prefs = world().prefs();
    prefs.setInt("MoneyDolar", prefs.getInt("MoneyDolar") + i);
}

void Mission_System::bind(engine::TypeBuilder<Mission_System>& t) {
    t.field("countdownTo", &Mission_System::countdownTo).method("AddMoney", &Mission_System::AddMoney);
}

} // namespace game
