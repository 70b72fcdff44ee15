// The base car as data: assets/templates/BaseCar.json builds the same car as buildCar, and a
// derived template that changes only the parameters gets a car of that size, weight and speed.
#include "tests/support/temp_dir.h"
#include "car_world.h"
#include "platform/scene/scene_loader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include <unistd.h>

using namespace vehicle;
using namespace vehicle::testing;
namespace fs = std::filesystem;

namespace {

// Flattens a car's object tree into a map from slash-separated path to component type names and
// local transform, so two cars can be compared part by part whatever order their children come in.
// The first test compares such maps for a template copy and a car from buildCar; the second writes
// a derived template into a temporary assets folder, instantiates it and drives it. Paths start at
// "." for the root, so the root's own name stays out of the comparison.
struct Part {
    std::vector<std::string> types;
    engine::Vec3 position, scale, euler;
};

// Siblings of the same name share a path and the later one overwrites the earlier, so names must
// be unique under each parent for the map to hold the whole tree.
void collect(const engine::SceneObject& o, const std::string& path, std::map<std::string, Part>& out) {
    Part p{{}, o.localPosition(), o.localScale(), o.localEulerAngles()};
    for (const auto& c : o.components()) p.types.push_back(c->type().name);
    out[path] = p;
    for (const engine::SceneObject* child : o.children()) collect(*child, path + "/" + child->name(), out);
}

std::map<std::string, Part> partsOf(const engine::SceneObject& root) {
    std::map<std::string, Part> out;
    collect(root, ".", out);
    return out;
}

// Climbs to the root and adds names on the way back, in the form of collect's keys.
std::string pathFromRoot(const engine::SceneObject& o) {
    return o.parent() ? pathFromRoot(*o.parent()) + "/" + o.name() : ".";
}

} // namespace

TEST(BaseCarTemplate, BuildsTheSameCarAsTheCodeDoes) {
    CarWorld w;
    scene::installSceneLoader(w.world, CARCITY_ASSETS_DIR);
    engine::SceneObject* copy = w.world.instantiate("BaseCar");
    ASSERT_NE(copy, nullptr) << w.world.lastSceneError();
    // Neither car is given a position: the maps include the root's transform, which would differ
    // if one stood elsewhere.
    CarController& built = buildCar(w.world, {});

    const auto fromData = partsOf(*copy), fromCode = partsOf(built.object());
    // The loop below looks up only the built car's paths; equal sizes rule out extra parts in the
    // template.
    ASSERT_EQ(fromData.size(), fromCode.size());
    for (const auto& [path, part] : fromCode) {
        auto it = fromData.find(path);
        ASSERT_NE(it, fromData.end()) << path << " is missing from the template";
        EXPECT_EQ(it->second.types, part.types) << path;
        EXPECT_LT(glm::length(it->second.position - part.position), 1e-4f) << path;
        EXPECT_LT(glm::length(it->second.scale - part.scale), 1e-4f) << path;
        EXPECT_LT(glm::length(it->second.euler - part.euler), 1e-3f) << path;
    }
    auto* ctrl = copy->getComponent<CarController>();
    ASSERT_NE(ctrl, nullptr);
    EXPECT_EQ(pathFromRoot(ctrl->wheel(WheelSlot::RearRight)->object()), "./Wheels/RearRight");
    EXPECT_EQ(pathFromRoot(*ctrl->frontLeftWheelModel), "./WheelModels/FrontLeft");
    // A wheel of the other car would have the same path, so the root is compared too.
    EXPECT_EQ(ctrl->wheel(WheelSlot::RearRight)->object().root(), copy) << "each copy drives its own wheels";
    EXPECT_FLOAT_EQ(ctrl->maxEngineTorque, built.maxEngineTorque);
    EXPECT_FLOAT_EQ(ctrl->finalDrive, built.finalDrive);
}

TEST(BaseCarTemplate, ADerivedTemplateChangesSizeMassPowerAndTopSpeed) {
    const testsupport::TempDir folder("vehicle-assets");
    const fs::path assets = folder.path();
    fs::create_directories(assets / "templates" / "Vehicles");
    // The loader gets only the temporary folder, so the base that Van.json names has to be there
    // as well.
    fs::copy_file(fs::path(CARCITY_ASSETS_DIR) / "templates" / "BaseCar.json", assets / "templates" / "BaseCar.json",
                  fs::copy_options::overwrite_existing);
    std::ofstream(assets / "templates" / "Vehicles" / "Van.json") << R"({"format": 1, "base": "BaseCar", "overrides": {
        "car": {"name": "Van", "components": {"CarSetup": {"fields":
            {"size": [2.1, 2.2, 5.2], "mass": 2400, "power": 110, "topSpeed": 110, "wheelRadius": 0.38}}}}}})";

    CarWorld w;
    scene::installSceneLoader(w.world, assets);
    // Starts far back to have room: 20 s at 110 km/h is about 611 m, ending near z = 111 on ground
    // that reaches z = 600.
    engine::SceneObject* van = w.world.instantiate("Vehicles/Van", {0, 0.1f, -500}, engine::Quat(1, 0, 0, 0));
    ASSERT_NE(van, nullptr) << w.world.lastSceneError();
    CarController& car = *van->getComponent<CarController>();
    CarController& base = buildCar(w.world, {}, {10, 0.1f, 0});
    EXPECT_EQ(van->getComponent<engine::Rigidbody>()->mass, 2400);
    EXPECT_FLOAT_EQ(van->getComponents<engine::BoxCollider>()[0]->size.x, 2.1f);
    EXPECT_FLOAT_EQ(car.wheel(WheelSlot::FrontLeft)->radius, 0.38f);
    EXPECT_GT(car.wheel(WheelSlot::FrontLeft)->object().localPosition().z,
              base.wheel(WheelSlot::FrontLeft)->object().localPosition().z) << "a longer wheelbase";
    EXPECT_LT(car.maxEngineTorque, base.maxEngineTorque);

    w.run(0.6);
    w.settings().registerPlayerVehicle(car, true);
    w.input().setAxis("Vertical", 1);
    w.run(20.0);
    EXPECT_GT(car.speed, 95.0f);
    EXPECT_LT(car.speed, 114.0f) << "held at its own top speed";
    // The up vector's y is the cosine of the tilt, so 0.95 allows about 18 degrees.
    EXPECT_GT(van->up().y, 0.95f) << "a tall van still stands on its wheels";
}
