// Cached world poses: whatever is moved, reparented or rescaled, every object's world values
// match the ones worked out afresh from the local poses, and only the moved branch changes.
#include "platform/engine/engine.h"

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include <functional>

using namespace engine;

namespace {

// The world matrix from the local values alone, with no cache involved.
Mat4 composedFromLocals(const SceneObject& o) {
    // Read right to left: scale first, then rotation, then translation. An object without a parent
    // ends the recursion, its local matrix being its world matrix.
    const Mat4 local = glm::translate(Mat4(1), o.localPosition()) * glm::mat4_cast(o.localRotation()) *
                       glm::scale(Mat4(1), o.localScale());
    return o.parent() ? composedFromLocals(*o.parent()) * local : local;
}

// Multiplies the rotations alone and doesn't read them out of the matrix. Uneven scale above a
// turned child shears the matrix, and a sheared matrix holds no pure rotation to compare with.
Quat rotationFromLocals(const SceneObject& o) {
    return o.parent() ? rotationFromLocals(*o.parent()) * o.localRotation() : o.localRotation();
}

void expectFresh(const SceneObject& o, const std::string& step) {
    const Mat4 m = composedFromLocals(o);
    // Three different non-zero components, so a mistake in the scale or turn of one axis moves the
    // result.
    const Vec3 probe(0.3f, -1.2f, 2.5f);
    const Vec3 want = Vec3(m * Vec4(probe, 1));
    const Vec3 got = o.transformPoint(probe);
    EXPECT_NEAR(glm::distance(got, want), 0, 1e-4) << o.name() << " after " << step;
    // glm stores columns, so m[3] is the translation.
    EXPECT_NEAR(glm::distance(o.position(), Vec3(m[3])), 0, 1e-4) << o.name() << " after " << step;
    // Starts from the independently computed point, not from transformPoint's answer, so two
    // errors that cancel out can't pass.
    EXPECT_NEAR(glm::distance(o.inverseTransformPoint(want), probe), 0, 1e-3) << o.name() << " after " << step;
    // A quaternion and its negative are the same rotation, so the dot product of equal ones is 1
    // or -1.
    EXPECT_NEAR(std::abs(glm::dot(o.rotation(), rotationFromLocals(o))), 1, 1e-5) << o.name() << " after " << step;
}

// Members initialise in declaration order: the world has to come first, and a parent before its
// children.
struct Tree {
    World world{WorldConfig{}};
    SceneObject& root = world.createObject("Root");
    SceneObject& arm = world.createObject("Arm", &root);
    SceneObject& hand = world.createObject("Hand", &arm);
    SceneObject& other = world.createObject("Other", &root);
    // The order matters to the version test, which uses 0 for root, 1 for arm, 2 for hand and 3
    // for other.
    std::vector<SceneObject*> all() { return {&root, &arm, &hand, &other}; }
};

} // namespace

TEST(WorldPoses, FollowEveryChangeOnTheParentChain) {
    Tree t;
    t.arm.setLocalPosition({1, 0, 0});
    t.hand.setLocalPosition({0, 2, 0});
    t.other.setLocalPosition({0, 0, 3});
    // The steps build on each other: each starts from the tree the previous one left. When the arm
    // leaves the root, for instance, the hand is already back under it and has to follow.
    const std::vector<std::pair<std::string, std::function<void()>>> steps = {
        {"moving the root", [&] { t.root.setPosition({5, 1, -2}); }},
        {"turning the root", [&] { t.root.setEulerAngles({0, 90, 0}); }},
        {"scaling the root", [&] { t.root.setLocalScale({2, 1, 0.5f}); }},
        {"turning the middle", [&] { t.arm.rotate({30, 0, 10}); }},
        {"placing the leaf in the world", [&] { t.hand.setPosition({-3, 4, 7}); }},
        {"moving the leaf under another parent", [&] { t.hand.setParent(&t.other); }},
        {"moving the leaf back, keeping its local pose", [&] { t.hand.setParent(&t.arm, false); }},
        {"taking the middle out of the tree", [&] { t.arm.setParent(nullptr); }},
        {"translating the middle along its own axes", [&] { t.arm.translate({0, 0, 1}); }},
    };
    // Without this read the first change would meet empty caches, and a missed invalidation would
    // go unseen. The reads after each step do the same for the next one.
    for (SceneObject* o : t.all()) expectFresh(*o, "building"); // every pose cached now
    for (const auto& [what, change] : steps) {
        change();
        for (SceneObject* o : t.all()) expectFresh(*o, what);
    }
}

TEST(WorldPoses, VersionsChangeForTheMovedBranchOnly) {
    Tree t;
    auto versions = [&] {
        std::vector<uint64_t> v;
        for (SceneObject* o : t.all()) v.push_back(o->worldPoseVersion());
        return v;
    };
    const auto before = versions();
    EXPECT_EQ(versions(), before) << "reading does not change them";
    t.arm.setLocalPosition({0, 1, 0});
    const auto afterArm = versions();
    EXPECT_EQ(afterArm[0], before[0]);
    EXPECT_NE(afterArm[1], before[1]);
    EXPECT_NE(afterArm[2], before[2]) << "the child of the moved object moved";
    EXPECT_EQ(afterArm[3], before[3]) << "its sibling did not";
    t.other.setParent(&t.hand);
    const auto afterParent = versions();
    EXPECT_NE(afterParent[3], afterArm[3]) << "a new parent is a new pose";
    // The chain is now root, arm, hand, other, so moving the root reaches all four.
    t.root.setLocalPosition({0, 0, 1});
    for (size_t i = 0; i < 4; ++i) EXPECT_NE(versions()[i], afterParent[i]);
}
