#pragma once
// The under-car neon projector: points straight down and turns with the car's heading, ignoring
// its pitch and roll, on the local player's own car only (other copies are moved by their owner).
#include "platform/engine/engine.h"
#include "platform/engine/reflect.h"

namespace game {

class NeonGolge : public engine::Component {
public:
    engine::Ref<engine::SceneObject> root; // the car controller's object

    void onStart() override;
    void onUpdate() override;
    static void bind(engine::TypeBuilder<NeonGolge>& t) { t.field("root", &NeonGolge::root); }
};

} // namespace game
