// Ray and line casts: layer masks, the ignore-raycast layer, triggers per setting, compound
// children and bad arguments.
#include "tests/physics/physics_fixture.h"

#include <gtest/gtest.h>

using namespace engine;
using namespace physics_fixture;

namespace {

// Walls across the +x axis at x = 2, 4, 6 and 8, each on its own layer; x = 3 holds a trigger.
struct Corridor : ::testing::Test {
    Scene s;
    // Box sizes are full extents, so a wall 0.2 thick at x = 2 has its near face at 1.9 and its
    // far face at 2.1. The walls reach 2 units either way in y and z, which is why rays at y = 1
    // still meet them.
    void SetUp() override {
        s.box("Near", {2, 0, 0}, {0.2f, 4, 4}).setLayer(0);
        s.box("Hidden", {4, 0, 0}, {0.2f, 4, 4}).setLayer(kIgnoreRaycastLayer);
        s.box("Eight", {6, 0, 0}, {0.2f, 4, 4}).setLayer(8);
        s.box("Far", {8, 0, 0}, {0.2f, 4, 4}).setLayer(9);
        // The last argument makes this box a trigger. Its layer is not set here, and the default
        // mask includes it.
        s.box("Gate", {3, 0, 0}, {0.2f, 4, 4}, true);
        // Queries see colliders as of the last step or sync, so the corridor is stepped once
        // before a test casts into it.
        s.step();
    }
    // Casts along +x and turns the result into a name. A miss becomes "-", so hits and misses can
    // share one table of expected strings.
    std::string firstHit(Vec3 from, LayerMask mask, float distance = 100) {
        auto hit = s.physics().raycast(from, {1, 0, 0}, distance, mask);
        return hit ? hit->collider->object().name() : "-";
    }
};

} // namespace

TEST_F(Corridor, MasksChooseWhichLayersAreHit) {
    struct Case { Vec3 from; LayerMask mask; float distance; const char* expected; };
    // The origins sit between faces: 2.5 is past Near (ends at 2.1) and before Gate (starts at
    // 2.9), and 3.5 is past Gate and before Hidden. From 6.5 the wall on layer 8 is already behind
    // the ray, so that mask finds nothing. A distance of 0 is a valid argument that hits nothing,
    // unlike a negative one.
    const Case cases[] = {
        {{0, 0, 0}, kDefaultRaycastLayers, 100, "Near"},
        {{2.5f, 0, 0}, kDefaultRaycastLayers, 100, "Gate"},
        {{3.5f, 0, 0}, kDefaultRaycastLayers, 100, "Eight"}, // skips the ignore-raycast layer
        {{3.5f, 0, 0}, kAllLayers, 100, "Hidden"},
        {{0, 0, 0}, layerBit(8), 100, "Eight"},
        {{0, 0, 0}, layerBit(8) | layerBit(9), 100, "Eight"},
        {{6.5f, 0, 0}, layerBit(8), 100, "-"},
        {{0, 0, 0}, 0, 100, "-"},
        {{0, 0, 0}, kAllLayers, 1.5f, "-"}, // too short
        {{0, 0, 0}, kAllLayers, 0, "-"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(firstHit(c.from, c.mask, c.distance), c.expected) << "from x=" << c.from.x << " mask " << c.mask;
}

TEST_F(Corridor, HitReportsPointNormalAndDistance) {
    // The direction has length 2, yet the distance must come back as 1.9. It is measured in world
    // units, not in multiples of the direction vector.
    auto hit = s.physics().raycast({0, 1, 0}, {2, 0, 0});
    ASSERT_TRUE(hit);
    EXPECT_NEAR(hit->point.x, 1.9f, 1e-3f);
    EXPECT_NEAR(hit->point.y, 1.0f, 1e-3f);
    EXPECT_NEAR(hit->distance, 1.9f, 1e-3f);
    EXPECT_NEAR(hit->normal.x, -1.0f, 1e-3f);
    // The walls have no Rigidbody on them or a parent, so the hit gives null here.
    EXPECT_EQ(hit->rigidbody(), nullptr);
}

TEST_F(Corridor, TriggersAreHitOnlyWhenTheSettingSaysSo) {
    EXPECT_EQ(firstHit({2.5f, 0, 0}, kDefaultRaycastLayers), "Gate");
    // The switch applies to the next query at once; no step is needed between them.
    s.physics().queriesHitTriggers = false;
    EXPECT_EQ(firstHit({2.5f, 0, 0}, kDefaultRaycastLayers), "Eight");
    std::vector<std::string> names;
    // The wider mask adds Hidden to the list, while Gate at x = 3 drops out because triggers are
    // off.
    for (const auto& h : s.physics().raycastAll({0, 0, 0}, {1, 0, 0}, 100, kAllLayers)) names.push_back(h.collider->object().name());
    EXPECT_EQ(names, (std::vector<std::string>{"Near", "Hidden", "Eight", "Far"}));
}

TEST_F(Corridor, RaycastAllIsNearestFirstAndLinecastStopsAtItsEnd) {
    std::vector<float> distances;
    // Called without a distance or mask, so the defaults apply and Hidden is left out of the
    // count.
    for (const auto& h : s.physics().raycastAll({0, 0, 0}, {1, 0, 0})) distances.push_back(h.distance);
    ASSERT_EQ(distances.size(), 4u); // Near, Gate, Eight, Far
    EXPECT_TRUE(std::is_sorted(distances.begin(), distances.end()));

    EXPECT_EQ(s.physics().linecast({0, 0, 0}, {1.5f, 0, 0}), std::nullopt);
    // Cast backwards from x = 5. Hidden at x = 4 is nearer but sits on the ignored layer, so the
    // first hit is Gate.
    auto line = s.physics().linecast({5, 0, 0}, {0, 0, 0});
    ASSERT_TRUE(line);
    EXPECT_EQ(line->collider->object().name(), "Gate");
    // Equal end points give a plain miss, whereas a raycast with a zero direction throws.
    EXPECT_EQ(s.physics().linecast({1, 1, 1}, {1, 1, 1}), std::nullopt);
}

TEST(Queries, BadArgumentsNameTheProblem) {
    Scene s;
    struct Case { Vec3 origin, direction; float distance; const char* message; };
    // Each row spoils one argument and keeps the others valid, so the message can be tied to that
    // argument.
    const Case cases[] = {
        {{0, 0, 0}, {0, 0, 0}, 10, "direction must be a non-zero finite vector"},
        {{0, 0, 0}, {NAN, 0, 0}, 10, "direction must be a non-zero finite vector"},
        {{INFINITY, 0, 0}, {1, 0, 0}, 10, "origin is not a finite point"},
        {{0, 0, 0}, {1, 0, 0}, -1, "maxDistance must be 0 or more"},
    };
    for (const Case& c : cases) {
        try {
            s.physics().raycast(c.origin, c.direction, c.distance);
            // Reached only when the call returns normally. The failure is not fatal, so the
            // remaining rows still run.
            ADD_FAILURE() << "no error for " << c.message;
        } catch (const std::invalid_argument& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}

TEST(Queries, CompoundChildIsReportedWithItsBody) {
    Scene s;
    SceneObject& truck = s.body("Truck", {0, 0, 0}, {2, 1, 4});
    // Without gravity the truck stays at the origin during the step, which keeps the heights below
    // exact.
    truck.getComponent<Rigidbody>()->useGravity = false;
    // The crane is 3 high and centred at y = 2, so it spans 0.5 to 3.5 and stands on the truck's
    // top face at 0.5. A ray from above meets it first.
    s.box("Crane", {0, 2, 0}, {0.5f, 3, 0.5f}, false, &truck).setLayer(8);
    s.step();
    auto hit = s.physics().raycast({0, 10, 0}, {0, -1, 0});
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider->object().name(), "Crane");
    // The crane has no body of its own; the hit reports the one on its parent.
    EXPECT_EQ(hit->rigidbody(), truck.getComponent<Rigidbody>());
    auto past = s.physics().raycast({0, 10, 0}, {0, -1, 0}, 100, kDefaultRaycastLayers & ~layerBit(8));
    ASSERT_TRUE(past);
    EXPECT_EQ(past->collider->object().name(), "Truck") << "masks apply per child collider";
}

TEST(Queries, MovedCollidersAreSeenAfterTheNextStepOrASync) {
    Scene s;
    SceneObject& wall = s.box("Wall", {0, 0, 5}, {4, 4, 0.2f});
    s.step();
    // This moves the object, but queries keep the old pose until a step or a sync. The near face
    // is therefore still found at 5 - 0.1 = 4.9.
    wall.setPosition({0, 0, 10});
    EXPECT_NEAR(s.physics().raycast({0, 0, 0}, {0, 0, 1})->distance, 4.9f, 1e-3f) << "as of the last step";
    // Brings the moved pose to the queries without stepping the simulation, so the face is now at
    // 9.9.
    s.physics().syncTransforms();
    EXPECT_NEAR(s.physics().raycast({0, 0, 0}, {0, 0, 1})->distance, 9.9f, 1e-3f);
    s.box("Fresh", {0, 0, 3}, {4, 4, 0.2f});
    s.step();
    EXPECT_NEAR(s.physics().raycast({0, 0, 0}, {0, 0, 1})->distance, 2.9f, 1e-3f);
}
