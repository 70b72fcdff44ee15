#include "game/dressing/blinkers.h"

namespace game {

void Blinker::onUpdate() {
    timer += float(world().time().deltaTime());
    if (timer < 0.5f) return;
    engine::Renderer* lamp = myLight.get();
    // A frame longer than the cycle shows and hides in one go: it ends hidden.
    if (lamp) lamp->setEnabled(true);
    if (timer >= 1.0f) {
        if (lamp) lamp->setEnabled(false);
        timer = 0;
    }
}

} // namespace game
