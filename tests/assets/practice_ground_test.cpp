// The practice ground: one car on its own four wheel colliders, driven straight from the axes,
// with the chase camera on it.
#include "scene_world.h"

#include "game/city/car_smooth_follow.h"
#include "game/dressing/car_script.h"
#include "platform/physics/physics.h"

#include <gtest/gtest.h>

namespace scenes_testing {
namespace {

TEST(PracticeGround, TheCarDrivesForwardAndTurnsFromTheAxesWithTheCameraBehindIt) {
    auto world = worldIn("PracticeGround", 60); // a second on its springs
    auto& car = only<game::CarScript>(*world);
    engine::SceneObject& root = car.object();
    ASSERT_EQ(car.WCs.size(), 4u);
    for (auto& wc : car.WCs) ASSERT_TRUE(wc);
    EXPECT_EQ(only<game::CarSmoothFollow>(*world).target.get(), &root);
    EXPECT_FALSE(car.brakeLight->activeSelf());

    const engine::Vec3 start = root.position(), ahead = root.forward();
    world->input().setAxis("Vertical", 1);
    world->frames(60 * 3, 1.0 / 60);
    const engine::Vec3 moved = root.position() - start;
    EXPECT_GT(glm::dot(moved, ahead), 5.f) << "several metres forward in 3 s";
    EXPECT_NEAR(glm::dot(moved, glm::cross(engine::Vec3(0, 1, 0), ahead)), 0, 0.5f) << "straight on";

    world->input().setAxis("Horizontal", 1);
    world->frames(60 * 2, 1.0 / 60);
    const float turned = glm::degrees(std::acos(std::clamp(glm::dot(root.forward(), ahead), -1.f, 1.f)));
    EXPECT_GT(turned, 20.f) << "steering turns the car";

    // The camera keeps close behind the car.
    world->frames(60, 1.0 / 60);
    EXPECT_LT(glm::distance(world->find("Main Camera")->position(), root.position()), 15.f);
}

} // namespace
} // namespace scenes_testing
