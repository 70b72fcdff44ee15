#pragma once
// LerpCameras: switches the garage camera between orbiting (cameraindex 0, acar in charge) and
// fixed viewpoints (endMarker[cameraindex]), gliding there. Every viewpoint takes the
// orientation of endMarker[0].
#include "game/menu/acar.h"
#include "platform/engine/engine.h"

#include <vector>

namespace game {

class LerpCameras : public engine::Component {
public:
    std::vector<engine::Ref<engine::SceneObject>> endMarker;
    engine::Ref<engine::SceneObject> defaultPos;
    float speed = 1;
    float startTime = 0;
    float journeyLength = 0;
    int cameraindex = 0;
    engine::Ref<acar> OrbitCamera;

    void onStart() override;
    void onUpdate() override;

    void CameraSystem(int index);
    void MoveCameras();
    void MoveCamerassClose();

    static void bind(engine::TypeBuilder<LerpCameras>& t);

private:
    float journeyFraction() const;
};

} // namespace game
