/*
 * Implements four small components that share no state, two acting at start and two every frame.
 */
#include "game/dressing/utility_scripts.h"

#include "game/dressing/network_seam.h"
#include "game/profile/profile_keys.h"
#include "platform/render/render.h"

#include <cstdio>

namespace game {

void hareket::onUpdate() {
    if (!isLocalPlayers(world(), object())) return;
    // Repeated each frame, so an animator switched off elsewhere comes back on at the next update.
    if (auto* animator = getComponent<engine::Animator>()) animator->setEnabled(true);
}

void TryDeneme::onStart() {
    const int car = world().prefs().getInt(keys::currentCar);
    // A stored 3 gives "Netlyn Vehicles/Car3"; the quaternion is the identity.
    instantiateAsLocalPlayer(world(), "Netlyn Vehicles/Car" + std::to_string(car), engine::Vec3(0), engine::Quat(1, 0, 0, 0));
}

void SilCodeTavik::onStart() { startRoutine(stamp()); }

engine::Routine SilCodeTavik::stamp() {
    auto line = [this](const char* what) {
        char text[64];
        std::snprintf(text, sizeof text, "%s %.2f", what, world().time().time());
        world().log().write(text);
    };
    line("SilCodeTavik start");
    co_await engine::seconds(20);
    line("SilCodeTavik finish");
}

void TavikTesterReisUsahumm::onUpdate() {
    // Emptied first, or the list would grow by every button each frame.
    TestEtlan.clear();
    for (engine::Button* b : object().getComponentsInChildren<engine::Button>()) TestEtlan.emplace_back(b);
}

} // namespace game
