#pragma once
// A perspective camera. It looks along its object's forward (+Z) with +Y up; screen points are
// pixels with the origin at the bottom left, as touches are.
#include "platform/engine/engine.h"

namespace engine {

struct CameraRay {
    Vec3 origin{0};
    Vec3 direction{0, 0, 1}; // unit length
    Vec3 at(float distance) const { return origin + direction * distance; }
};

class Camera : public Component {
public:
    float fieldOfView = 60;     // vertical, degrees
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000;
    Color backgroundColor{0.19f, 0.30f, 0.47f, 1};
    float depth = 0;            // cameras draw in increasing depth
    // Outdoors: a sky that follows the scene's sun is drawn instead of the background colour,
    // and the light and the haze take its colour.
    bool sky = false;

    // The ray from the camera through a screen point, starting on the near plane.
    CameraRay screenPointToRay(Vec2 screenPoint, Vec2 screenSize) const;
    // x, y in pixels; z is the distance in front of the camera (negative behind it).
    Vec3 worldToScreenPoint(const Vec3& world, Vec2 screenSize) const;

    // For a GL renderer: world to eye space (eye looks down -Z), and eye to clip space.
    Mat4 viewMatrix() const;
    // The view of a camera at that pose.
    static Mat4 viewMatrixAt(const Vec3& position, const Quat& rotation);
    Mat4 projectionMatrix(float aspect) const;

    // The first switched-on camera on an active object tagged "MainCamera", or null.
    static Camera* findMain(World& world);

    static void bind(engine::TypeBuilder<Camera>& t);
};

} // namespace engine
