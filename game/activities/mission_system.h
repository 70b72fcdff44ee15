#pragma once
// Mission_System: counts the time played in one visit of its scene for the time mission
// ("MissionTime" after 900 seconds in one go; the count is not saved), and adds money on request.
#include "platform/engine/engine.h"

namespace game {

inline constexpr float kMissionTimeSeconds = 900;

class Mission_System : public engine::Component {
public:
    float countdownTo = kMissionTimeSeconds;

    void onUpdate() override;
    void AddMoney(int i);

    static void bind(engine::TypeBuilder<Mission_System>& t);
};

} // namespace game
