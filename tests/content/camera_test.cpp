// Camera projection both ways: a touch becomes a ray into the world, and a world point (a name
// badge, a pickup) lands where it is drawn.
#include "content_world.h"

#include <glm/gtc/matrix_transform.hpp>

using namespace engine;

namespace {

// Projects points with one camera in both directions and compares the results with geometry worked
// out by hand. The first test sends screen points through screenPointToRay and back through
// worldToScreenPoint; the others use fixed points, the GL matrices and the choice made by
// findMain. Screen y grows upward, and the z of a screen point is its depth along the camera's
// forward axis, negative behind it.
struct Cameras : ContentWorld {
    Camera& camera = add<Camera>("Main Camera");
};

TEST_F(Cameras, ScreenPointsAndRaysAgreeOnTwoScreens) {
    camera.object().setPosition({3, 2, -10});
    camera.object().setEulerAngles({10, 30, 0});
    // One wide and one tall screen, so a swapped or missing aspect ratio shows up in at least one
    // of them.
    for (Vec2 screen : {Vec2(1280, 720), Vec2(720, 1280)}) {
        for (Vec2 point : {screen * 0.5f, Vec2(0, 0), Vec2(screen.x, 0), Vec2(100, 600)}) {
            const CameraRay ray = camera.screenPointToRay(point, screen);
            EXPECT_NEAR(glm::length(ray.direction), 1, 1e-5);
            const Vec3 back = camera.worldToScreenPoint(ray.at(25), screen);
            EXPECT_NEAR(back.x, point.x, 0.01) << screen.x << " " << point.x << "," << point.y;
            EXPECT_NEAR(back.y, point.y, 0.01) << screen.x << " " << point.x << "," << point.y;
            // The ray starts on the near plane, so the depth is 25 times the cosine to forward
            // plus the near distance, hence greater.
            EXPECT_GT(back.z, 25 * glm::dot(ray.direction, camera.object().forward()));
        }
    }
}

TEST_F(Cameras, ForwardIsTheScreenCentreAndUpAndRightAreUpAndRight) {
    const Vec2 screen(800, 600);
    const Vec3 ahead = camera.worldToScreenPoint({0, 0, 5}, screen);
    EXPECT_NEAR(ahead.x, 400, 1e-3);
    EXPECT_NEAR(ahead.y, 300, 1e-3);
    EXPECT_NEAR(ahead.z, 5, 1e-5);
    EXPECT_GT(camera.worldToScreenPoint({1, 1, 5}, screen).x, 400);
    EXPECT_GT(camera.worldToScreenPoint({1, 1, 5}, screen).y, 300);
    EXPECT_LT(camera.worldToScreenPoint({0, 0, -5}, screen).z, 0) << "behind the camera";

    // The top edge of the view is half the field of view above forward.
    const CameraRay top = camera.screenPointToRay({400, 600}, screen);
    // The camera is not turned and the direction has length 1, so the arcsine of y is the angle
    // above forward.
    EXPECT_NEAR(glm::degrees(std::asin(top.direction.y)), camera.fieldOfView / 2, 1e-3);
    // The near distance runs along forward; dividing by the cosine gives the slanted distance to
    // the top edge. The fixed 30 degrees relies on a field of view of 60.
    EXPECT_NEAR(glm::length(top.origin), camera.nearClipPlane / std::cos(glm::radians(30.f)), 1e-4) << "starts on the near plane";
}

TEST_F(Cameras, GlMatricesPutForwardPointsInsideTheClipVolume) {
    camera.object().setPosition({0, 1, 0});
    const Mat4 clip = camera.projectionMatrix(800.f / 600.f) * camera.viewMatrix();
    const Vec4 p = clip * Vec4(0, 1, 10, 1);
    EXPECT_NEAR(p.x / p.w, 0, 1e-5);
    EXPECT_GT(p.w, 0);
    // After the division by w, depths between the near and far planes fall within -1 and 1.
    EXPECT_LT(std::abs(p.z / p.w), 1);
    const Vec4 right = clip * Vec4(1, 1, 10, 1);
    EXPECT_GT(right.x / right.w, 0) << "no mirror image";
}

TEST_F(Cameras, MainCameraIsTheTaggedSwitchedOnOne) {
    EXPECT_EQ(Camera::findMain(world), nullptr);
    camera.object().setTag("MainCamera");
    EXPECT_EQ(Camera::findMain(world), &camera);
    // Both cameras carry the tag from here on, so only the enabled state decides.
    camera.setEnabled(false);
    auto& other = add<Camera>("Second");
    other.object().setTag("MainCamera");
    EXPECT_EQ(Camera::findMain(world), &other);
}

} // namespace
