#pragma once
// Small helpers scenes carry: the networked animation switch, the test spawner and two
// diagnostic scripts.
#include "platform/engine/engine.h"
#include "platform/ui/ui.h"
#include "platform/engine/reflect.h"

#include <vector>

namespace game {

// Switches on the animation of the local player's own networked object.
class hareket : public engine::Component {
public:
    void onUpdate() override;
};

// Spawns the player's networked car at the origin.
class TryDeneme : public engine::Component {
public:
    void onStart() override;
};

// Two log lines 20 s apart: how long a stretch of game time really took.
class SilCodeTavik : public engine::Component {
public:
    void onStart() override;

private:
    engine::Routine stamp();
};

// Gathers the active buttons among its children every frame (nothing reads them).
class TavikTesterReisUsahumm : public engine::Component {
public:
    std::vector<engine::Ref<engine::Button>> TestEtlan;

    void onUpdate() override;
    static void bind(engine::TypeBuilder<TavikTesterReisUsahumm>& t) {
        t.field("TestEtlan", &TavikTesterReisUsahumm::TestEtlan);
    }
};

} // namespace game
