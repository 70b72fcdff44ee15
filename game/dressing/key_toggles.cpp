/*
 * Finds each script's component on its own object at start, then acts on key releases in update.
 * The lamp and the sound flip from their current state, so a change made elsewhere is respected; a
 * missing component makes the key do nothing.
 */
#include "game/dressing/key_toggles.h"

namespace game {

void EnableHeadlamp::onStart() { myLight = getComponent<engine::Light>(); }

void EnableHeadlamp::onUpdate() {
    const engine::Input& input = world().input();
    if (input.anyKeyUp() && input.getKeyUp(kHeadlightKey) && myLight) myLight->setEnabled(!myLight->enabled());
}

void EnableSound::onStart() { pSound = getComponent<engine::AudioSource>(); }

void EnableSound::onUpdate() {
    const engine::Input& input = world().input();
    if (input.anyKeyUp() && input.getKeyUp(kSoundKey) && pSound) pSound->setEnabled(!pSound->enabled());
}

void DoorLeft::onStart() { Mydoor = getComponent<engine::Animator>(); }

void DoorLeft::onUpdate() {
    const engine::Input& input = world().input();
    if (!input.anyKeyUp() || !Mydoor) return;
    // The tests are independent: if both keys are released in one frame, the closing call comes
    // last.
    if (input.getKeyUp("o")) Mydoor->play("OpenDoor");
    if (input.getKeyUp("c")) Mydoor->play("CloseDoor");
}

} // namespace game
