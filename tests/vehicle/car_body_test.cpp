// The sixteen shaped bodies as the game loads them: each sits round its own wheels and colliders,
// its lamps lie on its own nose and tail, and a car table row with a wrong line is refused by name.
#include "car_world.h"
#include "platform/scene/scene_loader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <vector>

using namespace vehicle;
using namespace vehicle::testing;
namespace content = engine::content;

namespace {

const engine::Mesh& meshOf(const engine::SceneObject& o) {
    const auto* filter = o.getComponent<engine::MeshFilter>();
    if (!filter || !filter->mesh) throw std::runtime_error(o.name() + " draws nothing");
    return *filter->mesh;
}

// The nearest vertex of a mesh drawn at the car's origin (the body parts are not moved or scaled).
float distanceToMesh(const engine::Mesh& mesh, const engine::Vec3& p) {
    float best = std::numeric_limits<float>::max();
    for (const auto& v : mesh.positions) best = std::min(best, glm::length(v - p));
    return best;
}

struct Loaded : CarWorld {
    Loaded() { scene::installSceneLoader(world, CARCITY_ASSETS_DIR); }
    engine::SceneObject& car(const std::string& name) {
        engine::SceneObject* o = world.instantiate(name, {0, 0.1f, 0}, engine::Quat(1, 0, 0, 0));
        if (!o) throw std::runtime_error(world.lastSceneError());
        return *o;
    }
};

} // namespace

TEST(CarBodies, EachOfTheSixteenFitsItsCollidersAndClearsItsWheels) {
    Loaded w;
    for (int i = 0; i < 16; ++i) {
        SCOPED_TRACE("Car" + std::to_string(i));
        engine::SceneObject& car = w.car("Bodies/Car" + std::to_string(i));
        const auto* setup = car.getComponent<CarSetup>();
        const content::CarBodyShape shape = car.getComponent<CarBody>()->shape();
        EXPECT_EQ(shape.style, content::carBodyStyles()[size_t(i)]) << "the car table's styles, in the catalogue's order";
        const engine::Mesh& body = meshOf(*car.findChild("Body"));
        for (const char* part : {"Glass", "Body/Trim", "Body/Bright"}) EXPECT_GT(meshOf(*car.findChild(part)).indices.size(), 100u) << part;

        // The lower collider is the car's length and width: the body reaches its ends and sides
        // (no gap to a wall) and stands out of it only by mirrors and trim.
        const engine::BoxCollider& lower = *car.getComponents<engine::BoxCollider>()[0];
        const engine::Vec3 lo = lower.center - lower.size * 0.5f, hi = lower.center + lower.size * 0.5f;
        EXPECT_NEAR(body.boundsMax.z, hi.z, 0.03f);
        EXPECT_NEAR(body.boundsMin.z, lo.z, 0.03f);
        EXPECT_GT(body.boundsMax.x, hi.x - 0.02f);
        EXPECT_LT(body.boundsMax.x, hi.x + 0.16f);
        EXPECT_NEAR(body.boundsMax.y, setup->size.y, 0.16f) << "roof (or windscreen and hoop) at the car's height";

        // No painted panel reaches into a tyre, even with the spring a little compressed.
        for (const char* wheel : {"Wheels/FrontLeft", "Wheels/RearLeft"}) {
            const engine::Vec3 axle = car.findChild(std::string("WheelModels/") + (wheel + 7))->localPosition();
            const float r = setup->wheelRadius + 0.02f, halfWidth = 0.36f * setup->wheelRadius;
            int inside = 0;
            for (const auto& v : body.positions)
                for (float side : {1.f, -1.f}) {
                    const engine::Vec3 d = v - engine::Vec3(side * std::abs(axle.x), axle.y + 0.03f, axle.z);
                    if (std::abs(d.x) < halfWidth && std::hypot(d.y, d.z) < r) ++inside;
                }
            EXPECT_EQ(inside, 0) << wheel;
        }
    }
}

TEST(CarBodies, LampsPlateAndBadgeSitOnEachCarsOwnBody) {
    Loaded w;
    float lowestHeadlight = 10, highestHeadlight = 0;
    for (int i : {0, 7, 9, 13, 15}) {
        SCOPED_TRACE("Car" + std::to_string(i));
        engine::SceneObject& car = w.car("Car" + std::to_string(i));
        engine::SceneObject& body = *car.findChild("Body");
        const engine::Mesh& mesh = meshOf(body);
        auto onTheCar = [&](const engine::Vec3& p) {
            return std::min({distanceToMesh(mesh, p), distanceToMesh(meshOf(*body.findChild("Trim")), p),
                             distanceToMesh(meshOf(*body.findChild("Bright")), p)});
        };
        for (const char* part : {"HeadlightLeft", "FogLightRight", "TailLightLeft", "MarkerRearRight"}) {
            const engine::SceneObject* lamp = body.findChild(part);
            ASSERT_NE(lamp, nullptr) << part;
            EXPECT_LT(onTheCar(lamp->localPosition()), 0.09f) << part << " lies on the body";
        }
        // The flasher stands on the roof (or the roadster's hoop), its middle a little above it.
        EXPECT_LT(onTheCar(body.findChild("Flasher")->localPosition()), 0.13f);
        const float y = body.findChild("HeadlightLeft")->localPosition().y;
        lowestHeadlight = std::min(lowestHeadlight, y);
        highestHeadlight = std::max(highestHeadlight, y);
        EXPECT_GT(body.findChild("HeadlightLeft")->localPosition().z, 0.4f * car.getComponent<CarSetup>()->size.z);
        EXPECT_LT(body.findChild("TailLightLeft")->localPosition().z, -0.4f * car.getComponent<CarSetup>()->size.z);
        // The plate (and, in the garage, the name badge) on the tail's face, not off it.
        const engine::SceneObject& badge = *w.car("CarModels/Car" + std::to_string(i)).findChild("AvatarBadge");
        for (const engine::SceneObject* o : std::initializer_list<const engine::SceneObject*>{car.findChild("NumberPlate"), &badge}) {
            ASSERT_NE(o, nullptr);
            EXPECT_GT(o->localPosition().z, mesh.boundsMin.z - 0.02f) << o->name();
            EXPECT_LT(o->localPosition().z, mesh.boundsMin.z + 0.1f) << o->name();
            EXPECT_GT(o->localPosition().y, car.getComponent<CarSetup>()->groundClearance) << o->name();
        }
    }
    EXPECT_GT(highestHeadlight - lowestHeadlight, 0.3f) << "a supercar's lamps sit lower than a pickup's";
}

TEST(CarBodies, TheSameCarSharesItsMeshesAndADifferentCarHasItsOwn) {
    Loaded w;
    const engine::Mesh* first = &meshOf(*w.car("Bodies/Car3").findChild("Body"));
    EXPECT_EQ(&meshOf(*w.car("CarModels/Car3").findChild("Body")), first) << "made once, shared";
    EXPECT_NE(&meshOf(*w.car("Bodies/Car4").findChild("Body")), first);
}

// A car far away draws stand-ins of its parts: they must keep the part's size (no car that jumps
// as it drives off) with far fewer triangles, and stop there.
TEST(CarBodies, EveryPartHasASmallerStandInOfTheSameSizeForAfar) {
    Loaded w;
    for (int i : {0, 7, 10, 13, 15}) {
        engine::SceneObject& car = w.car("Bodies/Car" + std::to_string(i));
        // The garage's door is a part only the dressed car has.
        const auto door = content::makeMesh(content::carBodyMeshName(content::CarBodyPart::Door, car.getComponent<CarBody>()->shape()));
        for (const char* part : {"Body", "Glass", "Body/Trim", "Body/Bright", "door", "WheelModels/FrontLeft", "WheelModels/FrontLeft/Rim"}) {
            SCOPED_TRACE("Car" + std::to_string(i) + " " + part);
            const engine::SceneObject* o = car.findChild(part);
            ASSERT_TRUE(o || door) << part;
            const engine::Mesh& near = o ? meshOf(*o) : *door;
            ASSERT_FALSE(near.distantName.empty());
            // Every level is held while the next is compared with it.
            std::vector<std::shared_ptr<engine::Mesh>> chain;
            int levels = 0;
            for (const engine::Mesh* before = &near; !before->distantName.empty() && levels < 4; before = chain.back().get(), ++levels) {
                const std::shared_ptr<engine::Mesh>& far = chain.emplace_back(content::makeMesh(before->distantName));
                ASSERT_NE(far, nullptr) << before->distantName;
                EXPECT_LT(far->indices.size(), near.indices.size() * 6 / 10) << far->name();
                EXPECT_LE(far->indices.size(), before->indices.size()) << far->name();
                // Within a pixel or two where each is drawn.
                EXPECT_LT(glm::length(far->boundsMin - near.boundsMin), 0.03f * float(levels + 1)) << far->name();
                EXPECT_LT(glm::length(far->boundsMax - near.boundsMax), 0.03f * float(levels + 1)) << far->name();
            }
            EXPECT_LE(levels, 3) << "the last stand-in names none";
        }
    }
}

TEST(CarBodies, ABadRowOfLinesIsRefusedByName) {
    struct Case {
        const char* row;
        const char* says;
    } cases[] = {
        {R"({"style": "Hovercraft"})", "\"Hovercraft\" is not a body style"},
        {R"({"style": "Coupe", "wingHeight": 0.3})", "unknown car body line \"wingHeight\""},
        {R"({"bonnetHeight": "high"})", "\"bonnetHeight\": expected a number"},
        {R"({"rearRake": 1e9})", "\"rearRake\": expected a number"},
        {R"([0.7, 0.9])", "expected a car body"},
    };
    struct NoRefs : engine::RefResolver {
        std::shared_ptr<engine::SceneObject> object(const engine::Json&) const override { return nullptr; }
        std::shared_ptr<engine::Asset> asset(std::type_index, const engine::Json&) const override { return nullptr; }
    } refs;
    for (const auto& c : cases) {
        content::CarBodyShape shape;
        try {
            engine::Codec<content::CarBodyShape>::write(shape, engine::Json::parse(c.row), refs);
            ADD_FAILURE() << c.row << " was taken";
        } catch (const engine::DataError& e) {
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
        }
        EXPECT_EQ(shape.style, "Sedan") << "nothing of a refused row is kept";
    }
    content::CarBodyShape shape;
    engine::Codec<content::CarBodyShape>::write(shape, engine::Json::parse(R"({"style": "Pickup", "roofCentre": -0.4})"), refs);
    EXPECT_EQ(shape.style, "Pickup");
    EXPECT_FLOAT_EQ(shape.roofCentre, -0.4f);

    // The mesh names hold exactly the lines; anything else names no mesh.
    const std::string name = content::carBodyMeshName(content::CarBodyPart::Door, shape);
    EXPECT_NE(content::makeCarBodyMesh(name), nullptr);
    for (const std::string& bad : {name.substr(0, name.rfind('/')), name + "/1", std::string(name).replace(name.find("Pickup"), 6, "Barge"),
                                  std::string(name).replace(9, 4, "roof")})
        EXPECT_EQ(content::makeCarBodyMesh(bad), nullptr) << bad;
}

namespace {

// Where a ray from `eye` along `dir` first meets `mesh`, and whether that triangle faces the eye;
// one facing away is culled by the renderer, so the eye sees through the body there.
struct RayHit {
    bool hit = false, facesEye = false;
    engine::Vec3 at{0};
};

RayHit firstHit(const engine::Mesh& mesh, const engine::Vec3& eye, const engine::Vec3& dir) {
    RayHit out;
    float nearest = std::numeric_limits<float>::max();
    for (size_t i = 0; i + 2 < mesh.indices.size(); i += 3) {
        const engine::Vec3 a = mesh.positions[mesh.indices[i]], b = mesh.positions[mesh.indices[i + 1]], c = mesh.positions[mesh.indices[i + 2]];
        const engine::Vec3 e1 = b - a, e2 = c - a, p = glm::cross(dir, e2);
        const float det = glm::dot(e1, p);
        if (std::abs(det) < 1e-12f) continue;
        const engine::Vec3 s = eye - a;
        const float u = glm::dot(s, p) / det;
        if (u < 0 || u > 1) continue;
        const engine::Vec3 q = glm::cross(s, e1);
        const float v = glm::dot(dir, q) / det;
        if (v < 0 || u + v > 1) continue;
        const float t = glm::dot(e2, q) / det;
        if (t <= 0 || t >= nearest) continue;
        nearest = t;
        out = {true, glm::dot(glm::cross(e1, e2), dir) < 0, eye + dir * t};
    }
    return out;
}

} // namespace

// Looked at from the garage camera's heights round the nose and the tail, the painted hull is
// closed: a low nose once faced inwards at its tip, and the neon under the car shone through it.
TEST(CarBodies, NoHullIsSeenThroughAtItsNoseOrTail) {
    Loaded w;
    for (int i = 0; i < 16; ++i) {
        SCOPED_TRACE("Car" + std::to_string(i));
        engine::SceneObject& car = w.car("Bodies/Car" + std::to_string(i));
        const engine::Mesh& body = meshOf(*car.findChild("Body"));
        const float height = car.getComponent<CarSetup>()->size.y, width = body.boundsMax.x - body.boundsMin.x;
        for (float end : {1.f, -1.f}) {
            const float tipZ = end > 0 ? body.boundsMax.z : body.boundsMin.z;
            int through = 0;
            for (const engine::Vec3 eye : {engine::Vec3(0, 0.6f, 6), engine::Vec3(-2.2f, 2.3f, 5.9f), engine::Vec3(3.5f, 1.3f, 4.5f)})
                for (float x = -0.45f; x <= 0.45f; x += 0.05f)
                    for (float y = body.boundsMin.y; y < height * 0.6f; y += 0.02f) {
                        const engine::Vec3 from(eye.x, eye.y, eye.z * end), target(x * width, y, tipZ - end * 0.3f);
                        const RayHit h = firstHit(body, from, glm::normalize(target - from));
                        // The glasshouse's pillars are seen through the glass, which covers them.
                        if (h.hit && !h.facesEye && h.at.y < height * 0.6f) ++through;
                    }
            EXPECT_EQ(through, 0) << (end > 0 ? "nose" : "tail");
        }
    }
}
