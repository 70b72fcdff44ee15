#include "game/dressing/key_toggles.h"

namespace game {

void EnableHeadlamp::onStart() { myLight = getComponent<engine::Light>(); }

void EnableHeadlamp::onUpdate() {
    if (myLight && world().input().getKeyUp(kHeadlightKey)) myLight->setEnabled(!myLight->enabled());
}

void EnableSound::onStart() { pSound = getComponent<engine::AudioSource>(); }

void EnableSound::onUpdate() {
    if (pSound && world().input().getKeyUp(kSoundKey)) pSound->setEnabled(!pSound->enabled());
}

void DoorLeft::onStart() { Mydoor = getComponent<engine::Animator>(); }

void DoorLeft::onUpdate() {
    if (!Mydoor) return;
    const engine::Input& input = world().input();
    if (input.getKeyUp("o")) Mydoor->play("OpenDoor");
    if (input.getKeyUp("c")) Mydoor->play("CloseDoor");
}

} // namespace game
