// "Garage_Scene" as data: the tables UIScripts and the garage extras index, the garage cars and
// the materials they share with the menu, the look tables every car refers to, and the buttons
// that pick from them.
#include "tests/assets/scene_world.h"

#include "game/activities/mission_ui_scripts.h"
#include "game/cars/car_table.h"
#include "game/menu/car_customizer_markers.h"
#include "game/menu/ui_scripts.h"
#include "game/menu/avatar_ui.h"
#include "game/menu/lerp_cameras.h"
#include "game/profile/profile_defaults.h"
#include "platform/render/render.h"
#include "platform/vehicle/vehicle.h"

#include <fstream>
#include <map>
#include <set>

namespace scenes_testing {
namespace {

// Length that every per-car table of the menu must have. SpeedDriftDefault holds three values a
// car, so it needs 48. The tests also use it as a loop bound and index AllCars, CarPrice and the
// material tables with it directly, so a new car means changing this number together with all of
// those tables.
constexpr size_t kGarageCars = 16;

// Parses the looks file apart from the world's own loader, so the tests compare the loaded tables
// with a second reading of the data. Each call reads the file again and returns only its "values"
// part.
engine::Json looksFile() {
    std::ifstream in(assetsDir() / "data/looks.json");
    return engine::Json::parse(in)["values"];
}

// A null texture becomes an empty name instead of being dropped, so position i of the result still
// speaks of texture i, and a hole in a table shows up as a mismatch there.
std::vector<std::string> namesOf(const std::vector<std::shared_ptr<engine::Texture>>& textures) {
    std::vector<std::string> names;
    for (const auto& t : textures) names.push_back(t ? t->name() : "");
    return names;
}

// One loaded world serves all tests of the suite, which spares loading the scene for each of them.
// A test here must therefore only read: a click or a changed field would be seen by the tests that
// run after it.
class GarageScene : public ::testing::Test {
protected:
    // The fixture takes the world over from the unique_ptr and holds it as a raw pointer;
    // TearDownTestSuite is the one place that deletes it. worldIn has already run two frames, so
    // the tests see the scene after its scripts have started.
    static void SetUpTestSuite() { world_ = worldIn("Garage_Scene").release(); }
    static void TearDownTestSuite() {
        delete world_;
        world_ = nullptr;
    }
    engine::World& world() { return *world_; }
    // only() throws unless the scene holds exactly one UIScripts, so a second copy of the menu
    // fails every test that asks for it.
    game::UIScripts& menu() { return only<game::UIScripts>(world()); }

    // Int arguments of every button binding, by "Type.Method".
    std::map<std::string, std::set<int>> boundIntArguments() {
        // Sets drop duplicates: two buttons that pass the same number count once. The result shows
        // which choices can be reached, not how many buttons lead to each. Bindings without an
        // argument, or with text or a fraction, are left out.
        std::map<std::string, std::set<int>> args;
        for (const auto& o : world().objects())
            if (auto* b = o->getComponent<engine::Button>())
                for (const engine::Binding& binding : b->onClick.bindings)
                    if (binding.hasArgument && binding.argument.is_number_integer())
                        args[binding.type + "." + binding.method].insert(binding.argument.get<int>());
        return args;
    }
    // The buttons bound to `method` with argument i, by i.
    std::map<int, engine::SceneObject*> buttonsOf(const std::string& method) {
        // Matches the method name alone, whatever the type, unlike boundIntArguments. If two
        // buttons pass the same number, the later one in the world's object order replaces the
        // earlier. The pointers belong to the world and must not outlive it.
        std::map<int, engine::SceneObject*> out;
        for (const auto& o : world().objects())
            if (auto* b = o->getComponent<engine::Button>())
                for (const engine::Binding& binding : b->onClick.bindings)
                    if (binding.method == method && binding.argument.is_number_integer()) out[binding.argument.get<int>()] = o.get();
        return out;
    }

    // Static because GoogleTest builds a new fixture object for each test, while the world has to
    // last through the whole suite.
    static engine::World* world_;
};
engine::World* GarageScene::world_ = nullptr;

// The valid indexes of a table of n entries: upTo(3) is {0, 1, 2}, and upTo(0) is the empty set.
std::set<int> upTo(size_t n) {
    std::set<int> s;
    for (int i = 0; i < int(n); ++i) s.insert(i);
    return s;
}

// Tables whose positions have a fixed meaning are held to an exact length. Look tables may grow,
// so they only have a lower bound.
TEST_F(GarageScene, MenuTablesHaveTheLengthsTheMenuIndexes) {
    game::UIScripts& m = menu();
    // Each row keeps the field's name beside its size, because a failure in the shared loop below
    // would otherwise not tell which table is wrong.
    const struct { const char* field; size_t size, expected; } tables[] = {
        {"AllCars", m.AllCars.size(), kGarageCars},
        {"CarPrice", m.CarPrice.size(), kGarageCars},
        {"SpeedDriftDefault", m.SpeedDriftDefault.size(), 3 * kGarageCars},
        {"CarMaterials", m.CarMaterials.size(), kGarageCars},
        {"CarGlassMaterial", m.CarGlassMaterial.size(), kGarageCars},
        {"CarWhellMaterial", m.CarWhellMaterial.size(), kGarageCars},
        {"CarCaliperMaterial", m.CarCaliperMaterial.size(), kGarageCars},
        {"NeonMaterial", m.NeonMaterial.size(), kGarageCars},
        {"CarPriceText", m.CarPriceText.size(), 2},
        {"CustomizePanel", m.CustomizePanel.size(), 9},
        {"audioSprite", m.audioSprite.size(), 2},
        {"AudioImage", m.AudioImage.size(), 2},
        {"GraphicsImage", m.GraphicsImage.size(), 3},
        {"GamePlayImage", m.GamePlayImage.size(), 3},
        {"FuelSprite", m.FuelSprite.size(), 4},
        {"SpeedDriftSlider", m.SpeedDriftSlider.size(), 3},
        {"UISuspensionSlider", m.UISuspensionSlider.size(), 2},
    };
    // EXPECT rather than ASSERT, so one run reports every table of the wrong length.
    for (const auto& t : tables) EXPECT_EQ(t.size, t.expected) << t.field;
    // With at least 33 body textures, the indexes 0 to 32 are sure to exist; the tables below give
    // 0 to 14 in the same way, and the smoke colours 0 to 7.
    EXPECT_GE(m.Carbodytexture.size(), 33u);
    EXPECT_GE(m.CarGlassColor.size(), 15u);
    EXPECT_GE(m.CarWhellColor.size(), 15u);
    EXPECT_GE(m.CarCaliperColor.size(), 15u);
    EXPECT_GE(m.NeonTexture.size(), 15u);
    EXPECT_GE(m.SmokeColors.size(), 8u);
    // The list holds pointers so that the four tables are looked at in place and not copied into
    // it.
    for (const auto* finish : {&m.CarBodyMetalic, &m.CarBodySmoothes, &m.CarWhellMetalic, &m.CarCaliperMetalic})
        EXPECT_FALSE(finish->empty());
    EXPECT_FALSE(m.splashscreen.empty());
    EXPECT_FALSE(m.TipsString.empty());
    for (const std::string& tip : m.TipsString) EXPECT_FALSE(tip.empty());
    // All 48 default stats are fractions from 0 to 1, both ends allowed.
    for (float stat : m.SpeedDriftDefault) {
        EXPECT_GE(stat, 0.0f);
        EXPECT_LE(stat, 1.0f);
    }
}

// One CarPrice table serves both currencies, and the car table's offer tells which one a price is
// in. Cars offered in any other way are passed over, so their price may be zero.
TEST_F(GarageScene, EveryCarForSaleHasAPriceInItsCurrency) {
    game::UIScripts& m = menu();
    for (int n = 0; n < int(kGarageCars); ++n) {
        const game::CarOffer offer = game::carTable(world()).offer(n);
        if (offer == game::CarOffer::Money || offer == game::CarOffer::Gold) {
            EXPECT_GT(m.CarPrice[size_t(n)], 0) << "car " << n;
        }
    }
}

TEST_F(GarageScene, GarageCarsAreNamedByIndexAndDrawWithTheMenusMaterials) {
    game::UIScripts& m = menu();
    // Lives outside the loop over the cars, so it catches a material shared between two cars as
    // well as between two parts of one. A clean pass collects 16 cars times 5 materials, 80
    // different pointers.
    std::set<const engine::Material*> seen;
    for (size_t n = 0; n < kGarageCars; ++n) {
        SCOPED_TRACE("car " + std::to_string(n));
        engine::SceneObject* car = m.AllCars[n].get();
        // Must stop the test here: the lines below use the car without another check.
        ASSERT_NE(car, nullptr);
        EXPECT_EQ(car->name(), "Car" + std::to_string(n));
        EXPECT_NE(car->getComponent<vehicle::CarController>(), nullptr);
        // The materials the menu recolours are the ones the car's marked parts draw with.
        auto drawsWith = [&](auto marker, const std::shared_ptr<engine::Material>& expected, size_t parts) {
            using Marker = std::remove_pointer_t<decltype(marker)>;
            // Looks the marker up by type on the car and everything under it, so the parts can sit
            // anywhere in the car's hierarchy.
            auto marked = car->getComponentsInChildren<Marker>(true);
            EXPECT_EQ(marked.size(), parts);
            for (Marker* part : marked)
                EXPECT_EQ(part->object().template getComponent<engine::MeshRenderer>()->sharedMaterial(), expected);
            // insert reports false when the pointer is already in the set. This runs once a call
            // and not once a part, so the four wheels of a car may share their one material.
            EXPECT_TRUE(seen.insert(expected.get()).second) << expected->name() << " serves two cars or parts";
        };
        // The null pointer only carries the marker's type into the generic lambda, which strips
        // the pointer off to get the class. It is never dereferenced.
        drawsWith((game::CarCustomizer*)nullptr, m.CarMaterials[n], 1);
        drawsWith((game::CarCustomizer_Glass*)nullptr, m.CarGlassMaterial[n], 1);
        drawsWith((game::CArCustomizer_Whell*)nullptr, m.CarWhellMaterial[n], 4);
        drawsWith((game::CarCustomize_Caliper*)nullptr, m.CarCaliperMaterial[n], 4);
        drawsWith((game::CarCustomizer_Neon*)nullptr, m.NeonMaterial[n], 1);
    }
    // Exactly the selected car stands on the stand.
    size_t active = 0;
    // activeSelf is the car's own switch, so this counts cars switched on, whatever the state of
    // the objects above them.
    for (auto& car : m.AllCars) active += car->activeSelf() ? 1 : 0;
    EXPECT_EQ(active, 1u);
}

TEST_F(GarageScene, LookTablesAreTheSharedFilesAndHoldDistinctLooks) {
    game::UIScripts& m = menu();
    const engine::Json looks = looksFile();
    // Compares order as well as content: buttons and factory looks pick a texture by its position,
    // so swapping two entries would change what players see.
    EXPECT_EQ(namesOf(m.Carbodytexture), looks["BodyTextures"].get<std::vector<std::string>>());
    EXPECT_EQ(namesOf(m.NeonTexture), looks["NeonTextures"].get<std::vector<std::string>>());
    // Glass, rims and calipers index one colour table, as the city and online cars do.
    EXPECT_EQ(m.CarGlassColor, m.CarWhellColor);
    // With the line above, this makes all three tables equal, which lets the swatch test check
    // rims and calipers against CarGlassColor alone.
    EXPECT_EQ(m.CarGlassColor, m.CarCaliperColor);

    // Two textures of the same name, or two missing ones, fall together in the set and leave it
    // smaller than the table.
    auto distinctNames = [](const std::vector<std::shared_ptr<engine::Texture>>& t) {
        const auto names = namesOf(t);
        return std::set<std::string>(names.begin(), names.end());
    };
    EXPECT_EQ(distinctNames(m.Carbodytexture).size(), m.Carbodytexture.size());
    EXPECT_EQ(distinctNames(m.NeonTexture).size(), m.NeonTexture.size());
    auto distinctColours = [](const std::vector<engine::Color>& colours) {
        // An array can be ordered by std::set without a comparison written for Color. Values are
        // compared exactly and alpha counts, so two colours that differ only in alpha are
        // distinct.
        std::set<std::array<float, 4>> s;
        for (const engine::Color& c : colours) s.insert({c.r, c.g, c.b, c.a});
        return s.size();
    };
    EXPECT_EQ(distinctColours(m.CarGlassColor), m.CarGlassColor.size());
    EXPECT_EQ(distinctColours(m.SmokeColors), m.SmokeColors.size());

    // Every factory look of the loading scene is a position in its table.
    const game::CarTable& cars = game::carTable(world());
    // The car table and the menu tables must agree on the number of cars before the loop compares
    // their entries.
    ASSERT_EQ(cars.size(), int(kGarageCars));
    for (int n = 0; n < cars.size(); ++n) {
        const game::Looks& f = cars.car(n).factoryLooks;
        // The cast to an unsigned type makes one comparison cover both ends: a look of -1 turns
        // into a huge number and fails like one past the end.
        EXPECT_LT(size_t(f.body), m.Carbodytexture.size());
        EXPECT_LT(size_t(f.glass), m.CarGlassColor.size());
        EXPECT_LT(size_t(f.wheels), m.CarWhellColor.size());
        EXPECT_LT(size_t(f.caliper), m.CarCaliperColor.size());
        EXPECT_LT(size_t(f.neon), m.NeonTexture.size());
    }
}

// Checks both directions by comparing whole sets. A choice without a button leaves its index out
// of the bound set, and a button past the end of a table adds one that is not expected.
TEST_F(GarageScene, EveryChoiceHasAButtonAndEveryButtonPicksAChoice) {
    game::UIScripts& m = menu();
    auto& avatars = only<game::AvatarUI>(world());
    auto& cameras = only<game::LerpCameras>(world());
    auto args = boundIntArguments();
    const struct { const char* method; std::set<int> expected; } choices[] = {
        {"UIScripts.CarIndexSystem", upTo(m.AllCars.size())},
        {"UIScripts.CarColorSelect", upTo(m.Carbodytexture.size())},
        {"UIScripts.CarColorGlassSelect", upTo(m.CarGlassColor.size())},
        {"UIScripts.CarColorWhellSelect", upTo(m.CarWhellColor.size())},
        {"UIScripts.CarColorCaliperSelect", upTo(m.CarCaliperColor.size())},
        {"UIScripts.CarNeonSelect", upTo(m.NeonTexture.size())},
        {"UIScripts.SmokeColor", upTo(m.SmokeColors.size())},
        {"UIScripts.CustomizeController", upTo(9)},
        {"UIScripts.GraphicsLevel", upTo(3)},
        {"UIScripts.GamePlayLevel", upTo(3)},
        {"UIScripts.OpenMissionPanel", {0, 1}},
        {"AvatarUI.SelectAvatar", upTo(avatars.AvatarImages.size())},
        {"LerpCameras.CameraSystem", upTo(cameras.endMarker.size())},
    };
    // A method that no button is bound to gets an empty set from operator[], so it fails as a
    // readable difference.
    for (const auto& c : choices) EXPECT_EQ(args[c.method], c.expected) << c.method;
    // Sounds need not all be used; a button only has to name a clip that exists.
    for (int clip : args["UIScripts.ButtonClickAudios"]) EXPECT_LT(size_t(clip), m.ButtonClickAudio.size());
    EXPECT_EQ(args["UIScripts.CustumizePanelBack"], std::set<int>{0});

    // A swatch shows what it picks.
    const engine::Json looks = looksFile();
    // The picture is named after the texture at the same index with "sprite/" in front, so a
    // swatch wired to the wrong number fails although its index is valid.
    for (auto [i, swatch] : buttonsOf("CarColorSelect"))
        EXPECT_EQ(swatch->getComponent<engine::Image>()->sprite->name(), "sprite/" + looks["BodyTextures"][size_t(i)].get<std::string>());
    for (auto [i, swatch] : buttonsOf("CarNeonSelect"))
        EXPECT_EQ(swatch->getComponent<engine::Image>()->sprite->name(), "sprite/" + looks["NeonTextures"][size_t(i)].get<std::string>());
    // Colour choices have no picture of their own; the button's image is tinted with the very
    // colour it picks.
    for (const char* method : {"CarColorGlassSelect", "CarColorWhellSelect", "CarColorCaliperSelect"})
        for (auto [i, swatch] : buttonsOf(method)) EXPECT_EQ(swatch->getComponent<engine::Image>()->color, m.CarGlassColor[size_t(i)]) << method << " " << i;
}

TEST_F(GarageScene, EveryMissionSlotHasItsButtonAndEverySceneButtonOpensAScene) {
    std::set<std::string> missionClaims, scenes;
    for (const auto& o : world().objects())
        if (auto* b = o->getComponent<engine::Button>())
            for (const engine::Binding& binding : b->onClick.bindings) {
                // Collects every method bound on this type, so a button calling anything beyond
                // the missions listed below fails the test too.
                if (binding.type == "MissionUIScripts") missionClaims.insert(binding.method);
                // get throws if the argument is not text, so an OpenSceene button without a scene
                // name fails the test here.
                if (binding.method == "OpenSceene") scenes.insert(binding.argument.get<std::string>());
            }
    // The expected slots go from Mission8 straight to Mission10, so a button bound to Mission9
    // would fail this as an unexpected entry.
    EXPECT_EQ(missionClaims, (std::set<std::string>{"Mission1", "Mission2", "Mission3", "Mission4", "Mission5", "Mission6", "Mission7",
                                                    "Mission8", "Mission10"}));
    // OpenSceene knows these four; any other name would leave the loading overlay up for good.
    EXPECT_EQ(scenes, (std::set<std::string>{"FreeCityMode1", "FreeCityMode2", "FreeCityMode3", "LobbyScene"}));
}

TEST_F(GarageScene, AvatarTablesMatchAndTheCameraHasThreeViewpointsBesideOrbiting) {
    auto& avatars = only<game::AvatarUI>(world());
    EXPECT_GE(avatars.AvatarImages.size(), 6u);
    // The avatar tables are parallel: position i in each belongs to the same avatar, so their
    // lengths must be equal.
    EXPECT_EQ(avatars.ProfilePriceText.size(), avatars.AvatarImages.size());
    EXPECT_EQ(avatars.AvatarSprite.size(), avatars.AvatarImages.size());
    auto& cameras = only<game::LerpCameras>(world());
    EXPECT_GE(cameras.endMarker.size(), 4u); // entry 0 is orbiting
    EXPECT_EQ(cameras.object().tag(), "MainCamera");
    EXPECT_NE(cameras.object().getComponent<game::acar>(), nullptr);
}

TEST_F(GarageScene, TheMenuMusicIsTaggedSoThatOnlyOneCopyLives) {
    const auto music = world().findAllWithTag("MenuSesYeni");
    // Has to stop the test on a wrong count, since front() on an empty list is undefined.
    ASSERT_EQ(music.size(), 1u);
    EXPECT_NE(music.front()->getComponent<engine::AudioSource>(), nullptr);
}

} // namespace
} // namespace scenes_testing
