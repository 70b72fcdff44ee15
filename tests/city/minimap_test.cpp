// The minimap: the city's addition that follows the player's car by name one second into a
// city, the zoom kept in the profile, and where markers fall on the map.
#include "city_world.h"

#include <gtest/gtest.h>

using namespace citytest;

// Each test builds its own CityWorld, adds a map component to a fresh object and reads its state
// back. The follow test steps simulated time and compares a city scene with one that is not a
// city. The zoom test hands a value from one map to a second through the world's profile, and the
// marker test gives blips() a turned target with one object in range and one far outside.
TEST(MiniMap, InACityItFollowsThePlayersCarByNameAfterOneSecond) {
    for (const char* scene : {"FreeCityMode2", "TestTrack"}) {
        CityWorld w(scene);
        SceneObject& given = w.world.createObject("Given");
        auto& map = w.world.createObject("MiniMap").addComponent<game::CityMiniMap>();
        map.target = &given;
        auto& setup = w.spawnCar(6);
        // The 0.9 s stay short of the second and the next 0.2 s bring the total to 1.1 s, so the
        // two checks bracket the switch without relying on an exact frame.
        w.run(0.9);
        EXPECT_EQ(map.target.get(), &given) << scene;
        w.run(0.2);
        const bool city = std::string(scene) != "TestTrack";
        EXPECT_EQ(map.target.get(), city ? &setup.object() : &given) << scene;
        if (city) {
            setup.object().setPosition({30, 0, -12});
            w.frame();
            EXPECT_NEAR(map.center.x, 30, 1e-3);
            EXPECT_NEAR(map.center.z, -12, 1e-3);
        }
    }
}

TEST(MiniMap, TheZoomIsThePlayersAcrossScenesAndStaysInRange) {
    CityWorld w;
    auto& map = w.world.createObject("MiniMap").addComponent<minimap::MiniMap>();
    EXPECT_EQ(map.zoom(), map.defaultZoom);
    map.ZoomIn();
    EXPECT_FLOAT_EQ(map.zoom(), map.defaultZoom * map.zoomStep);
    EXPECT_FLOAT_EQ(w.prefs().getFloat(minimap::kZoomKey), map.zoom());
    map.SetZoom(1000);
    EXPECT_EQ(map.zoom(), map.maxZoom);
    // The map stands at maxZoom when -1 arrives, so an unchanged zoom shows the value was ignored
    // and not clamped to a lower limit.
    map.SetZoom(-1);
    EXPECT_EQ(map.zoom(), map.maxZoom) << "a zoom of 0 or below is no zoom";
    auto& next = w.world.createObject("NextMap").addComponent<minimap::MiniMap>();
    EXPECT_EQ(next.zoom(), map.maxZoom);
}

TEST(MiniMap, MarkersTurnWithTheTargetAndStopAtTheEdge) {
    CityWorld w;
    SceneObject& car = w.world.createObject("Car");
    car.setEulerAngles({0, 90, 0}); // heading east
    SceneObject& ahead = w.world.createObject("Ahead");
    ahead.setPosition({30, 0, 0});
    SceneObject& far = w.world.createObject("Far");
    far.setPosition({0, 0, -1000});
    auto& map = w.world.createObject("MiniMap").addComponent<minimap::MiniMap>();
    map.worldRadius = 60;
    map.SetTarget(&car);
    // The far marker goes in first, so the order of the blips has to come from distance.
    map.AddMarker(&far, engine::Color::red());
    map.AddMarker(&ahead, engine::Color::green());
    const auto blips = map.blips();
    ASSERT_EQ(blips.size(), 2u);
    EXPECT_EQ(blips[0].marker->object.get(), &ahead) << "nearest first";
    EXPECT_NEAR(blips[0].at.x, 0, 1e-5);
    // 30 units ahead divided by a worldRadius of 60 gives 0.5.
    EXPECT_NEAR(blips[0].at.y, 0.5, 1e-5) << "ahead of the car is up the map";
    EXPECT_TRUE(blips[1].atEdge);
    // At 1000 units the blip would land near 16.7, so it is pulled back to length 1 with its
    // direction kept.
    EXPECT_NEAR(glm::length(blips[1].at), 1, 1e-5);
    EXPECT_NEAR(blips[1].at.x, 1, 1e-5) << "south is on the right when heading east";
    w.world.destroy(far);
    w.frame();
    EXPECT_EQ(map.blips().size(), 1u);
}
