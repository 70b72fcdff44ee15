#include "platform/render/camera.h"
#include "platform/engine/reflect.h"

#include <glm/gtc/matrix_transform.hpp>

#include <cmath>

namespace engine {

namespace {
float aspectOf(Vec2 screen) { return screen.y > 0 ? screen.x / screen.y : 1.f; }
} // namespace

CameraRay Camera::screenPointToRay(Vec2 screenPoint, Vec2 screenSize) const {
    const float tanHalf = std::tan(glm::radians(fieldOfView) * 0.5f);
    const Vec2 ndc = screenSize.x > 0 && screenSize.y > 0 ? screenPoint / screenSize * 2.f - 1.f : Vec2(0);
    // A point on the plane one unit ahead, in camera space.
    const Vec3 ahead(ndc.x * tanHalf * aspectOf(screenSize), ndc.y * tanHalf, 1.f);
    const SceneObject& o = object();
    const Quat rotation = o.rotation();
    CameraRay ray;
    ray.origin = o.position() + rotation * (ahead * nearClipPlane);
    ray.direction = glm::normalize(rotation * ahead);
    return ray;
}

Vec3 Camera::worldToScreenPoint(const Vec3& world, Vec2 screenSize) const {
    const SceneObject& o = object();
    const Vec3 p = glm::inverse(o.rotation()) * (world - o.position());
    const float tanHalf = std::tan(glm::radians(fieldOfView) * 0.5f);
    // A point in the camera's plane has no screen position; keep it finite and far off.
    const float z = std::abs(p.z) < 1e-6f ? (p.z < 0 ? -1e-6f : 1e-6f) : p.z;
    const Vec2 ndc(p.x / (z * tanHalf * aspectOf(screenSize)), p.y / (z * tanHalf));
    return {(ndc.x + 1.f) * 0.5f * screenSize.x, (ndc.y + 1.f) * 0.5f * screenSize.y, p.z};
}

Mat4 Camera::viewMatrix() const { return viewMatrixAt(object().position(), object().rotation()); }

Mat4 Camera::viewMatrixAt(const Vec3& position, const Quat& rotation) {
    const Mat4 cameraToWorld = glm::translate(Mat4(1), position) * glm::mat4_cast(rotation);
    // Our cameras look down +Z; GL eye space looks down -Z.
    return glm::scale(Mat4(1), Vec3(1, 1, -1)) * glm::inverse(cameraToWorld);
}

Mat4 Camera::projectionMatrix(float aspect) const {
    return glm::perspective(glm::radians(fieldOfView), aspect, nearClipPlane, farClipPlane);
}

Camera* Camera::findMain(World& world) {
    auto enabledCamera = [](const SceneObject& o) -> Camera* {
        for (const auto& c : o.components())
            if (!c->removed() && c->enabled())
                if (auto* camera = dynamic_cast<Camera*>(c.get())) return camera;
        return nullptr;
    };
    // Scripts ask every physics step; the usual case (one tagged camera) allocates nothing.
    if (SceneObject* first = world.findWithTag("MainCamera"))
        if (Camera* c = enabledCamera(*first)) return c;
    for (SceneObject* o : world.findAllWithTag("MainCamera"))
        if (Camera* c = enabledCamera(*o)) return c;
    return nullptr;
}

void Camera::bind(engine::TypeBuilder<Camera>& t) {
    t.field("fieldOfView", &Camera::fieldOfView).field("nearClipPlane", &Camera::nearClipPlane)
     .field("farClipPlane", &Camera::farClipPlane).field("backgroundColor", &Camera::backgroundColor)
     .field("depth", &Camera::depth).field("sky", &Camera::sky);
}

} // namespace engine
