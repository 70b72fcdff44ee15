// Mesh colliders: static triangle meshes, convex hulls on bodies, meshes built at run time and
// broken meshes.
#include "tests/physics/physics_fixture.h"

#include <gtest/gtest.h>

using namespace engine;
using namespace physics_fixture;

namespace {

// A flat square of two triangles at height y, facing up.
std::shared_ptr<Mesh> plane(const std::string& name, float half, float y) {
    auto m = std::make_shared<Mesh>(name);
    m->positions = {{-half, y, -half}, {half, y, -half}, {half, y, half}, {-half, y, half}};
    // Both triangles are wound so that the cross product of their first two edges points along +y,
    // which makes the upper side the front that crates land on and rays hit. Bounds are computed
    // last because they depend on the positions.
    m->indices = {0, 2, 1, 0, 3, 2};
    m->computeBounds();
    return m;
}

std::shared_ptr<Mesh> cube(const std::string& name, float half) {
    auto m = std::make_shared<Mesh>(name);
    // The three low bits of i choose the sign on x, y and z, which gives all eight corners. For
    // half = 0.5, i = 5 sets bits 0 and 2 and yields (0.5, -0.5, 0.5).
    for (int i = 0; i < 8; ++i) m->positions.push_back({i & 1 ? half : -half, i & 2 ? half : -half, i & 4 ? half : -half});
    m->indices = {0, 1, 2}; // a hull needs only the points
    return m;
}

// The mesh is only assigned here. The shape comes with the next step, so a caller can still set
// convex or add a Rigidbody first.
MeshCollider& meshObject(Scene& s, const std::string& name, std::shared_ptr<Mesh> mesh, Vec3 at = {0, 0, 0}) {
    SceneObject& o = s.world.createObject(name);
    o.setPosition(at);
    auto& c = o.addComponent<MeshCollider>();
    c.sharedMesh = std::move(mesh);
    return c;
}

} // namespace

TEST(MeshColliders, BodyRestsOnAStaticTriangleMesh) {
    Scene s;
    meshObject(s, "Road", plane("road", 20, 0));
    SceneObject& crate = s.body("Crate", {0, 3, 0}, {1, 1, 1});
    s.run(3);
    EXPECT_NEAR(crate.position().y, 0.5f, 0.05f);
    // The ray goes down at x = z = 5, clear of the crate in the middle, so what it hits must be
    // the road.
    auto hit = s.physics().raycast({5, 5, 5}, {0, -1, 0});
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider->object().name(), "Road");
    EXPECT_NEAR(hit->point.y, 0.0f, 1e-3f);
}

TEST(MeshColliders, ConvexMeshOnABodyUsesItsHull) {
    Scene s;
    s.ground();
    MeshCollider& c = meshObject(s, "Die", cube("die", 0.5f), {0, 3, 0});
    c.convex = true;
    c.object().addComponent<Rigidbody>();
    // The index list holds a single triangle on one side of the cube, so settling flat at 0.5
    // shows that the hull was built from all eight points.
    s.run(3);
    EXPECT_NEAR(c.object().position().y, 0.5f, 0.03f);
}

TEST(MeshColliders, NonConvexMeshOnABodyFallsBackToItsHullAndSaysSo) {
    Scene s;
    s.ground();
    MeshCollider& c = meshObject(s, "Rock", cube("rock", 0.5f), {0, 3, 0});
    c.object().addComponent<Rigidbody>();
    s.run(3);
    EXPECT_NEAR(c.object().position().y, 0.5f, 0.03f);
    // The fallback keeps the rock falling and resting like a convex one, so the log entry naming
    // the mesh is the only sign of it.
    EXPECT_TRUE(s.world.log().contains("MeshCollider mesh \"rock\" is on a Rigidbody but not marked convex"));
}

TEST(MeshColliders, MeshBuiltAtRunTimeReplacesTheShape) {
    Scene s;
    MeshCollider& floor = meshObject(s, "Floor", plane("floor", 20, 0));
    s.step();
    floor.setMesh(plane("raised", 20, 2));
    s.step();
    EXPECT_NEAR(s.physics().raycast({0, 10, 0}, {0, -1, 0})->point.y, 2.0f, 1e-3f);

    // Editing vertices leaves sharedMesh pointing at the same mesh, so refreshMesh is what
    // announces the change. The ray then has to find the floor at 4 instead of 2.
    floor.sharedMesh->positions[0].y = floor.sharedMesh->positions[1].y = floor.sharedMesh->positions[2].y =
        floor.sharedMesh->positions[3].y = 4;
    floor.refreshMesh(); // edited in place
    s.step();
    EXPECT_NEAR(s.physics().raycast({0, 10, 0}, {0, -1, 0})->point.y, 4.0f, 1e-3f);
}

TEST(MeshColliders, BrokenMeshesAreReportedByName) {
    struct Case { std::shared_ptr<Mesh> mesh; const char* message; };
    auto outOfRange = plane("stray", 1, 0);
    // The square has 4 vertices, so valid indices run from 0 to 3 and 9 is out of range. The other
    // altered square loses its last index and keeps 5, which is not a multiple of 3.
    outOfRange->indices[4] = 9;
    auto loose = plane("loose", 1, 0);
    loose->indices.pop_back();
    const Case cases[] = {
        {nullptr, "MeshCollider has no mesh on \"Broken\""},
        {std::make_shared<Mesh>("empty"), "mesh \"empty\" has no vertices"},
        {outOfRange, "mesh \"stray\" has index 9 past its 4 vertices"},
        {loose, "mesh \"loose\" needs triangles (a multiple of 3 indices), has 5 indices"},
    };
    for (const Case& c : cases) {
        Scene s;
        meshObject(s, "Broken", c.mesh);
        s.step();
        EXPECT_TRUE(s.world.log().contains(c.message)) << c.message;
        // The ray would hit an unbroken square at the origin, so an empty result shows that no
        // part of a faulty mesh was kept.
        EXPECT_FALSE(s.physics().raycast({0, 10, 0}, {0, -1, 0})) << "a broken mesh has no shape";
    }
}
