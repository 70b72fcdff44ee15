// The car models "CarModels/Car0" to "CarModels/Car15": the base car with each car's own
// proportions and materials, which the garage shows and the city and online cars build on.
#include "tests/assets/scene_world.h"

#include "game/menu/car_customizer_markers.h"
#include "platform/render/render.h"
#include "platform/ui/ui.h"
#include "platform/vehicle/vehicle.h"

#include <set>

namespace scenes_testing {
namespace {

TEST(CarModels, EachCarHasItsOwnProportionsMaterialsAndThePlateAsItsFirstText) {
    runtime::GameOptions options;
    options.assetsDir = assetsDir();
    auto world = runtime::createGameWorld(options);
    std::set<std::array<float, 3>> sizes;
    for (int n = 0; n < 16; ++n) {
        SCOPED_TRACE("car " + std::to_string(n));
        engine::SceneObject* car = world->instantiate("CarModels/Car" + std::to_string(n));
        ASSERT_NE(car, nullptr);
        const auto& setup = *car->getComponent<vehicle::CarSetup>();
        sizes.insert({setup.size.x, setup.size.y, setup.size.z});
        EXPECT_EQ(car->getComponentInChildren<game::CarCustomizer>(true)->object().getComponent<engine::MeshRenderer>()->sharedMaterial()->name(),
                  "Car" + std::to_string(n) + "/Body");
        // The city's car set-up writes the player's name on the first 3D text it finds.
        EXPECT_EQ(car->getComponentInChildren<engine::TextMesh3D>(true)->object().name(), "NumberPlate");
        EXPECT_NE(car->getComponentInChildren<game::CarCustomize_Avatar>(true), nullptr);
        EXPECT_EQ(car->findChild("Sirenler") != nullptr, n == 12) << "only the police car has sirens";
    }
    EXPECT_EQ(sizes.size(), 16u);
}

} // namespace
} // namespace scenes_testing
