#include "game/dressing/blinkers.h"

namespace game {

void Blinker::onUpdate() {
    timer += float(world().time().deltaTime());
    // A frame longer than the cycle shows and hides in one go: it ends hidden.
    if (timer >= 0.5f && myLight) myLight->setEnabled(true);
    if (timer >= 1.0f) {
        if (myLight) myLight->setEnabled(false);
        timer = 0;
    }
}

} // namespace game
