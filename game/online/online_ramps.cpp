/*
 * Lets a player drop ramps from the own car and limits how often. A button press leads to
 * CreateRampScene, which checks ownership, a press counter and the space ahead, then creates the
 * networked ramp and disables the button until a timer opens both again. The ramp's own timer runs
 * on each copy, but only the owner's copy removes it.
 */
#include "game/online/online_ramps.h"

#include "game/city/ramp_space.h"
#include "platform/network/network_service.h"
#include "platform/physics/physics.h"

namespace game {

namespace {
constexpr double kRampRest = 6;
constexpr RampFootprint kRampDeck{6.5f, 4}; // the deck of "Ramp_Tavik"
}

bool RampCreateGame::mine() const {
    auto* view = object().getComponentInChildren<network::NetworkView>(true);
    return view && view->isMine();
}

void RampCreateGame::onStart() {
    if (!mine()) return;
    engine::SceneObject* button = world().find("Ramp_Creator");
    rampcreator = button ? button->getComponent<engine::Button>() : nullptr;
    // The button is a separate scene object that may outlive the car, so the listener holds a Ref
    // and tests it at each press.
    engine::Ref<RampCreateGame> self(this);
    if (auto* b = rampcreator.get())
        b->onClick.addListener([self](const engine::Json&) {
            if (auto* me = self.get()) me->CreateRampScene();
        });
}

void RampCreateGame::CreateRampScene() {
    if (!mine()) return;
    // The first press raises the counter from 0 to 1 and goes on; another during the rest makes it
    // 2 and stops here.
    if (++resetindex > 1) return;
    engine::SceneObject* spot = spawnposcube ? spawnposcube.get() : &object();
    if (auto obstacle = rampObstacle(world(), object(), *spot, RaycastMesafe, kRampDeck)) {
        world().log().write(*obstacle);
        // A blocked attempt costs no rest: the counter returns to 0 and the next press tries
        // again.
        resetindex = 0;
        return;
    }
    network::netOf(world()).instantiate("Ramp_Tavik", spot->position(), rampRotation(object()));
    if (auto* b = rampcreator.get()) b->interactable = false;
    invoke("RampIndexClear", kRampRest);
}

void RampCreateGame::RampIndexClear() {
    if (!mine()) return;
    resetindex = 0;
    if (auto* b = rampcreator.get()) b->interactable = true;
}

void DestroyRamp::DestroyObjecs() {
    auto* view = object().getComponent<network::NetworkView>();
    if (view && view->isMine()) network::netOf(world()).destroy(object());
}

void RampCreateGame::bind(engine::TypeBuilder<RampCreateGame>& t) {
    t.field("spawnposcube", &RampCreateGame::spawnposcube)
        .field("RaycastMesafe", &RampCreateGame::RaycastMesafe)
        .field("rampcreator", &RampCreateGame::rampcreator)
        .field("resetindex", &RampCreateGame::resetindex)
        .method("CreateRampScene", &RampCreateGame::CreateRampScene)
        .method("RampIndexClear", &RampCreateGame::RampIndexClear);
}

void DestroyRamp::bind(engine::TypeBuilder<DestroyRamp>& t) {
    t.field("destroytime", &DestroyRamp::destroytime).method("DestroyObjecs", &DestroyRamp::DestroyObjecs);
}

} // namespace game
