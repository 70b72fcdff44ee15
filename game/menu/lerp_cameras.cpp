/*
 * Moves the garage camera between orbiting and fixed viewpoints. CameraSystem picks the viewpoint
 * and measures the journey, and onUpdate then either leaves the camera to acar or calls
 * MoveCameras. The position closes in on the marker by journeyFraction, which depends on
 * startTime, speed and journeyLength.
 */
#include "game/menu/lerp_cameras.h"
#include "platform/engine/reflect.h"

#include <algorithm>
#include <string>

namespace game {

void LerpCameras::onStart() {
    startTime = float(world().time().time());
    OrbitCamera = getComponent<acar>();
    // Moves the home marker to where the camera starts, so journeys are measured from that point.
    if (defaultPos) defaultPos->setPosition(object().position());
}

void LerpCameras::onUpdate() {
    if (cameraindex == 0) {
        if (OrbitCamera) OrbitCamera->setEnabled(true);
        return;
    }
    // The orbit script is switched off before the move, so that two scripts do not drive the
    // camera at once.
    if (OrbitCamera) OrbitCamera->setEnabled(false);
    MoveCameras();
}

// Gives elapsed time times speed over the length: 2 seconds at speed 1 over a length of 8 give
// 0.25. The clamp stops the camera from passing its marker.
float LerpCameras::journeyFraction() const {
    // A viewpoint at the home position is a journey of nothing: arrive at once.
    if (!(journeyLength > 0)) return 1;
    const float elapsed = float(world().time().time()) - startTime;
    return std::clamp(elapsed * speed / journeyLength, 0.f, 1.f);
}

void LerpCameras::MoveCameras() {
    const size_t i = size_t(cameraindex);
    if (i >= endMarker.size() || !endMarker[i]) return;
    const engine::Vec3 here = object().position();
    // The current position is read anew on each call, so the fraction applies to the gap still
    // left: 0.25 takes a gap of 4 down to 3, and 1 lands on the marker.
    object().setPosition(here + journeyFraction() * (endMarker[i]->position() - here));
    if (endMarker.front()) {
        const float turn = std::clamp(float(world().time().time()) * speed, 0.f, 1.f);
        object().setRotation(glm::slerp(object().rotation(), endMarker.front()->rotation(), turn));
    }
}

void LerpCameras::MoveCamerassClose() {
    if (!defaultPos) return;
    const engine::Vec3 here = object().position();
    object().setPosition(here + journeyFraction() * (defaultPos->position() - here));
}

void LerpCameras::CameraSystem(int index) {
    // A viewpoint button bound to a marker the camera does not have would leave it stuck.
    if (index < 0 || size_t(index) >= std::max<size_t>(endMarker.size(), 1)) {
        world().log().write("LerpCameras.CameraSystem: there is no viewpoint " + std::to_string(index) + " (the camera has " +
                            std::to_string(endMarker.size()) + ")");
        return;
    }
    cameraindex = index;
    const size_t i = size_t(index);
    // Measured from home, not from where the camera is now. A missing home or marker gives 0,
    // which journeyFraction treats as arrived.
    journeyLength = defaultPos && i < endMarker.size() && endMarker[i]
                        ? glm::distance(defaultPos->position(), endMarker[i]->position())
                        : 0.f;
}

void LerpCameras::bind(engine::TypeBuilder<LerpCameras>& t) {
    t.field("endMarker", &LerpCameras::endMarker)
        .field("defaultPos", &LerpCameras::defaultPos)
        .field("speed", &LerpCameras::speed)
        .field("startTime", &LerpCameras::startTime)
        .field("journeyLength", &LerpCameras::journeyLength)
        .field("cameraindex", &LerpCameras::cameraindex)
        .field("OrbitCamera", &LerpCameras::OrbitCamera)
        .method("CameraSystem", &LerpCameras::CameraSystem)
        .method("MoveCameras", &LerpCameras::MoveCameras)
        .method("MoveCamerassClose", &LerpCameras::MoveCamerassClose);
}

} // namespace game
