// The cities and car templates as the game ships them: every city has its HUD, its start
// points and its camera; the spawner uses every start point and names the car; the car
// templates index the garage's own look tables; the police car brings its siren lights.
#include "game/city/car_drifting_game.h"
#include "game/city/car_smooth_follow.h"
#include "game/city/city_mini_map.h"
#include "game/city/extra_game_ui_scripts.h"
#include "game/city/get_car_controller.h"
#include "game/city/spawn_car_manager.h"
#include "game/city/u_interface_controller.h"
#include "game/menu/ui_scripts.h"
#include "app/runtime/game_world.h"
#include "platform/vehicle/vehicle.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// The layout test expects three different layouts by number, so a fourth city here needs that
// count raised.
constexpr const char* kCities[] = {"FreeCityMode1", "FreeCityMode2", "FreeCityMode3"};

// Builds a world with a full tank in its profile. The tests write their own preferences after this
// call and before enter(), so that the scene starts with them; the dashboard test replaces the 100
// with 60 that way.
std::unique_ptr<engine::World> gameWorld(uint64_t seed = 1) {
    runtime::GameOptions options;
    options.seed = seed;
    auto world = runtime::createGameWorld(options);
    world->prefs().setFloat("FuelCapacity", 100);
    return world;
}

// Loads a scene at once and runs one frame, so that the components have started before a test
// looks at them. A failed ASSERT here leaves only this helper, not the test that called it, but
// the report carries the scene error.
void enter(engine::World& world, const std::string& scene) {
    world.loadSceneNow(scene);
    ASSERT_EQ(world.sceneName(), scene) << world.lastSceneError();
    world.frame(1.0 / 60);
}

} // namespace

TEST(CityData, EveryCityHasItsHudStartPointsMinimapAndChaseCamera) {
    std::set<std::vector<float>> layouts;
    for (const char* city : kCities) {
        SCOPED_TRACE(city);
        auto world = gameWorld();
        enter(*world, city);
        auto* spawner = world->findComponent<game::SpawnCarManager>();
        ASSERT_NE(spawner, nullptr);
        ASSERT_GE(spawner->PositionCar.size(), 3u);
        std::vector<float> starts;
        // Flattens each start point to x and z, so two cities whose points differ in height alone
        // count as the same layout. The set drops equal lists, and a copied city would leave fewer
        // than three.
        for (auto& p : spawner->PositionCar) starts.push_back(p->position().x), starts.push_back(p->position().z);
        layouts.insert(starts);

        engine::SceneObject* hud = world->find("VKXCanvas");
        ASSERT_NE(hud, nullptr);
        auto* ui = hud->getComponent<game::ExtraGameUIScripts>();
        ASSERT_NE(ui, nullptr);
        EXPECT_NE(hud->getComponent<game::UInterfaceController>()->NosSlider.get(), nullptr);
        EXPECT_NE(hud->getComponent<vehicle::VehicleDashboard>(), nullptr);
        EXPECT_GT(ui->FuelMoney, 0);
        EXPECT_EQ(ui->FuelBuyNow->name(), "FuelBuyNow");
        EXPECT_EQ(ui->ButtonImage.size(), 3u);
        EXPECT_EQ(ui->ButtonColor.size(), 2u);
        EXPECT_GE(ui->LoadingScene.size(), 1u);
        EXPECT_NE(ui->ResetButton.get(), nullptr);
        EXPECT_EQ(ui->SirenButton->tag(), "SirenButton");
        // The preset buttons pick presets 0, 2 and 4, in the order the colouring expects.
        for (int i = 0; i < 3; ++i) {
            const auto& bindings = ui->ButtonImage[size_t(i)]->object().getComponent<engine::Button>()->onClick.bindings;
            // Must hold before bindings[0] is read below.
            ASSERT_FALSE(bindings.empty());
            EXPECT_EQ(bindings[0].method, "CarControllerType");
            EXPECT_EQ(bindings[0].argument, i * 2);
        }
        // The car's drift scorer found both texts before it hid them.
        auto* drift = world->findComponent<game::CarDriftingGame>();
        ASSERT_NE(drift, nullptr);
        EXPECT_NE(drift->currentPointText.get(), nullptr);
        EXPECT_NE(drift->currentMoney.get(), nullptr);
        EXPECT_NE(world->findWithTag("MiniMap")->getComponent<game::CityMiniMap>(), nullptr);
        EXPECT_NE(world->findWithTag("MainCamera")->getComponent<game::CarSmoothFollow>(), nullptr);
    }
    EXPECT_EQ(layouts.size(), 3u) << "three different cities";
}

// Loads the city with 24 fixed seeds and collects the parent of the car each time. The set can
// only reach the number of points if every point is hit and each has a name of its own, so a city
// with many more start points may need more seeds.
TEST(CityData, TheSpawnerUsesEveryStartPointAndNamesTheCar) {
    std::set<std::string> used;
    size_t points = 0;
    for (uint64_t seed = 1; seed <= 24; ++seed) {
        auto world = gameWorld(seed);
        world->prefs().setInt("CurrentCar", 3);
        // Set before the scene loads, because the spawned car is expected to carry the tuning
        // already when it is checked.
        world->prefs().setFloat("Car3_FrontSuspensionsDistance", 0.12f);
        enter(*world, "FreeCityMode1");
        points = world->findComponent<game::SpawnCarManager>()->PositionCar.size();
        engine::SceneObject* car = world->find("Car3");
        ASSERT_NE(car, nullptr);
        // The instance is renamed, not left beside a second object: it is found as Car3 and no
        // longer with the clone suffix. Other tests look the car up by that bare name.
        EXPECT_EQ(world->find("Car3(Clone)"), nullptr);
        ASSERT_NE(car->parent(), nullptr);
        used.insert(car->parent()->name());
        auto* controller = car->getComponent<vehicle::CarController>();
        EXPECT_FLOAT_EQ(controller->suspensionDistance(vehicle::WheelSlot::FrontLeft), 0.12f) << "the garage's tuning";
        // The spawned car is also the one registered as the active player vehicle, which the
        // dashboard test relies on to find the car it compares with.
        EXPECT_EQ(vehicle::settingsOf(*world).activePlayerVehicle(), controller);
    }
    EXPECT_EQ(used.size(), points);
}

TEST(CityData, WithoutStartPointsTheCarStartsAtTheSpawner) {
    auto world = gameWorld();
    // Registers a scene holding nothing but a spawner whose PositionCar stays empty. The car must
    // still appear, as a child of the spawner, and the log must say why.
    world->addSceneBuilder("Empty", [](engine::World& w) {
        w.createObject("Spawner").addComponent<game::SpawnCarManager>();
    });
    world->prefs().setInt("CurrentCar", 1);
    enter(*world, "Empty");
    engine::SceneObject* car = world->find("Car1");
    ASSERT_NE(car, nullptr);
    EXPECT_EQ(car->parent()->name(), "Spawner");
    EXPECT_TRUE(world->log().contains("PositionCar holds no start points"));
}

// A saved look is only an index, so the garage and the city show the same look only if their
// tables agree entry by entry, order included. A new colour or texture therefore has to go into
// both at the same place.
TEST(CityData, CarTemplatesIndexTheGaragesLookTables) {
    auto world = gameWorld();
    enter(*world, "Garage_Scene");
    auto* garage = world->findComponent<game::UIScripts>();
    ASSERT_NE(garage, nullptr);
    for (int n = 0; n < 16; ++n) {
        SCOPED_TRACE("Car" + std::to_string(n));
        engine::SceneObject* car = world->instantiate("Car" + std::to_string(n));
        ASSERT_NE(car, nullptr);
        auto* setup = car->getComponent<game::GetCarController>();
        ASSERT_NE(setup, nullptr);
        EXPECT_EQ(car->tag(), "Player");
        EXPECT_EQ(setup->CarTexture, garage->Carbodytexture);
        EXPECT_EQ(setup->NeonTexture, garage->NeonTexture);
        // The car has a single colour table for glass, wheels and calipers, so the garage's three
        // tables must be equal to it and to each other.
        EXPECT_EQ(setup->AllColor, garage->CarGlassColor);
        EXPECT_EQ(setup->AllColor, garage->CarWhellColor);
        EXPECT_EQ(setup->AllColor, garage->CarCaliperColor);
        EXPECT_EQ(setup->CarMaterial, garage->CarMaterials[size_t(n)]) << "the garage's car and the city's are painted alike";
        EXPECT_EQ(setup->GlassMaterial, garage->CarGlassMaterial[size_t(n)]);
        EXPECT_EQ(setup->WhellMaterial, garage->CarWhellMaterial[size_t(n)]);
        EXPECT_EQ(setup->CaliperMaterial, garage->CarCaliperMaterial[size_t(n)]);
        EXPECT_EQ(setup->NeonMaterial, garage->NeonMaterial[size_t(n)]);
        EXPECT_EQ(setup->plakam->object().name(), "NumberPlate");
        EXPECT_EQ(bool(setup->Sirenler), n == 12) << "only the police car has siren lights";
        // Removes the template again so that the sixteen cars do not pile up in the one garage
        // scene.
        world->destroy(*car);
    }
    // Every factory colour indexes inside the tables.
    EXPECT_GE(garage->Carbodytexture.size(), 33u);
    // Fifteen entries allow the indices 0 to 14. The wheel and caliper tables were found equal to
    // the glass table above, so this size holds for them too.
    EXPECT_GE(garage->CarGlassColor.size(), 15u);
    EXPECT_GE(garage->NeonTexture.size(), 15u);
}

// Runs the toggle with the shipped scene and car: the lights start on, the first click hides them
// and the second brings them back.
TEST(CityData, InThePoliceCarTheSirenButtonSwitchesTheSirenLights) {
    auto world = gameWorld();
    world->prefs().setInt("CurrentCar", 12);
    enter(*world, "FreeCityMode2");
    world->frame(1.0 / 60);
    engine::SceneObject* button = world->findWithTag("SirenButton");
    ASSERT_NE(button, nullptr);
    auto* setup = world->find("Car12")->getComponent<game::GetCarController>();
    ASSERT_TRUE(setup->Sirenler->activeSelf());
    button->getComponent<engine::Button>()->click();
    EXPECT_FALSE(setup->Sirenler->activeSelf());
    button->getComponent<engine::Button>()->click();
    EXPECT_TRUE(setup->Sirenler->activeSelf());
}

TEST(CityData, TheHudShowsTheControlsOfTheSchemeChosenInTheSettings) {
    struct Case {
        int level;
        const char* shown;
    };
    // Each level gets a world of its own, with the preference written before the scene is loaded.
    for (const Case c : {Case{0, "TouchButtons"}, Case{1, "SteeringWheel"}, Case{2, "TiltControls"}}) {
        auto world = gameWorld();
        world->prefs().setInt("GamePlayerLevel", c.level);
        enter(*world, "FreeCityMode3");
        world->frame(1.0 / 60);
        for (const char* name : {"TouchButtons", "SteeringWheel", "TiltControls", "Joystick"}) {
            engine::SceneObject* view = world->find("VKXCanvas")->findChild(name);
            // All four views must exist, shown or not. Exactly one may be active, and the joystick
            // belongs to none of these levels, so it has to stay hidden in each round.
            ASSERT_NE(view, nullptr) << name;
            EXPECT_EQ(view->activeSelf(), std::string(name) == c.shown) << name << ", level " << c.level;
        }
    }
}

TEST(CityData, TheDashboardShowsThePlayersSpeedGearRevsFuelAndNitrous) {
    for (const char* city : kCities) {
        SCOPED_TRACE(city);
        auto world = gameWorld();
        world->prefs().setInt("CurrentCar", 4);
        // Less than a full tank, so a fuel bar that simply stays full cannot pass.
        world->prefs().setFloat("FuelCapacity", 60);
        enter(*world, city);
        // Holds the throttle down for 180 / 60 = 3 seconds, so that the gauges are compared with a
        // moving car.
        world->input().setAxis("Vertical", 1);
        world->frames(180, 1.0 / 60);
        auto* gauges = world->findComponent<vehicle::DashboardGauges>();
        ASSERT_NE(gauges, nullptr);
        auto* car = vehicle::settingsOf(*world).activePlayerVehicle();
        ASSERT_NE(car, nullptr);
        // Guards against a car that never got going, whose readings could match gauges that are
        // not updated.
        ASSERT_GT(car->speed, 20.0f);
        // The speed is rounded to the nearest whole number, not cut off: 20.6 shows as 21.
        EXPECT_EQ(gauges->speedText->text, std::to_string(std::lround(car->speed)));
        // Gears are counted from 0 in the controller and from 1 on the dashboard, so gear 0 reads
        // 1.
        EXPECT_EQ(gauges->gearText->text, std::to_string(car->currentGear + 1));
        // The bars take a fraction from 0 to 1: revs are divided by the car's own maximum, fuel
        // and nitrous by 100, so a level of 60 fills 0.6.
        EXPECT_NEAR(gauges->revBar->fillAmount(), car->engineRPM / car->maxEngineRPM, 1e-4);
        EXPECT_NEAR(gauges->fuelBar->fillAmount(), car->fuelTank / 100, 1e-4);
        EXPECT_NEAR(gauges->nitrousBar->fillAmount(), car->nitrous / 100, 1e-4);
        EXPECT_TRUE(gauges->object().activeInHierarchy());
    }
}
