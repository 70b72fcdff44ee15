// The menu's start: the loading scene, a fresh and a named profile, the restored settings and
// the fuel gauge.
#include "garage_world.h"

#include <gtest/gtest.h>

namespace {

using namespace menutest;

TEST(LoadingScene, WritesFactoryColoursAndHandsOverToTheMenuAfterItsDelay) {
    GarageWorld g;
    g.world.loadSceneNow("Loading");
    // Stops 0.1 seconds short of the 2 second delay. The factory colours must already be in the
    // profile by then, so the menu can rely on them as soon as it loads.
    g.run(1.9);
    EXPECT_EQ(g.world.sceneName(), "Loading");
    EXPECT_EQ(g.prefs().getInt("DefMaterialsSystem"), 1);
    EXPECT_EQ(g.prefs().getInt("ArabaCaliper1"), 10);
    g.run(0.2);
    EXPECT_EQ(g.world.sceneName(), "Garage_Scene");
}

TEST(MenuStart, FreshProfileAsksForANameAndHoldsTheFirstRunValues) {
    GarageWorld g;
    g.world.loadSceneNow("Loading");
    g.run(2.1);
    ASSERT_EQ(g.world.sceneName(), "Garage_Scene");
    // The scene changes during the run above; one more frame makes sure the menu's start sequence
    // has been carried out.
    g.frame();

    auto& p = g.prefs();
    EXPECT_TRUE(g.shown("UserNamePanels"));
    EXPECT_FALSE(g.shown("loadingpanel"));
    for (int i = 0; i < kSplashPictures; ++i) EXPECT_FALSE(g.shown("Splash" + std::to_string(i)));
    EXPECT_EQ(g.money->text, "1000");
    EXPECT_EQ(g.gold->text, "60");
    EXPECT_EQ(g.rockets->text, "25");
    EXPECT_EQ(g.plate->text, "");
    EXPECT_FLOAT_EQ(p.getFloat("FuelCapacity"), 100.0f);
    EXPECT_EQ(p.getInt("CurrentCar"), 0);
    EXPECT_EQ(g.carOnStand(), 0);
    for (int n = 0; n < kCars; ++n) {
        // The cars a new player owns from the start.
        const bool starter = n == 0 || n == 1 || n == 12 || n == 15;
        EXPECT_EQ(p.getInt("Car" + std::to_string(n)), starter ? 1 : 0) << n;
        EXPECT_FLOAT_EQ(p.getFloat("Car" + std::to_string(n) + "_FrontSuspensionsDistance"), 0.05f) << n;
        EXPECT_FLOAT_EQ(p.getFloat("Car" + std::to_string(n) + "_RearSuspensionsDistance"), 0.05f) << n;
    }
    // UserNamePanel staying 0 means that the profile still counts as fresh and the next start will
    // reset the balances again.
    for (const char* key : {"AudioPosition", "GraphicsLevel", "GamePlayerLevel", "MissionTime", "MissionSixCar", "UserNamePanel"})
        EXPECT_EQ(p.getInt(key), 0) << key;
    EXPECT_EQ(p.getString("UserName"), "");

    // Car 0 wears its factory colours: body 0, glass 2, rims 2, calipers 3, neon 2.
    EXPECT_EQ(g.body[0]->mainTexture, g.bodyTextures[0]);
    EXPECT_EQ(g.glass[0]->color, lookColour(2));
    EXPECT_EQ(g.wheels[0]->color, lookColour(2));
    EXPECT_EQ(g.calipers[0]->color, lookColour(3));
    // Neon is applied as a texture in the "_ShadowTex" slot, not as a colour, so the check
    // compares texture pointers.
    EXPECT_EQ(g.neon[0]->getTexture("_ShadowTex"), g.neonTextures[2]);
    // Stat 1 of car 0 in the scene's table: 0 / 20 + 1 / 100.
    EXPECT_FLOAT_EQ(g.ui->SpeedDriftSlider[1]->value(), 0.01f);
}

TEST(MenuStart, WithoutANameEveryStartResetsBalancesButKeepsCarsAndColours) {
    GarageWorld g;
    g.startMenu();
    // Every value written here differs from the first-run one, so the checks below can tell a
    // reset from a value left alone. UserNamePanel is not set, which is what makes the next start
    // reset the balances.
    g.prefs().setInt("MoneyDolar", 5);
    g.prefs().setInt("Gold", 1);
    g.prefs().setFloat("FuelCapacity", 12.5f);
    g.prefs().setFloat("Car3_FrontSuspensionsDistance", 0.2f);
    g.prefs().setInt("Car3", 1);
    // Marks the factory colours as already written. The first start skipped the loading scene, so
    // the flag has to be set by hand for the loading scene to leave Araba3 at 20.
    g.prefs().setInt("DefMaterialsSystem", 1);
    g.prefs().setInt("Araba3", 20);

    g.world.loadSceneNow("Loading");
    g.run(2.1);
    g.frame();
    EXPECT_EQ(g.prefs().getInt("MoneyDolar"), 1000);
    EXPECT_EQ(g.prefs().getInt("Gold"), 60);
    EXPECT_FLOAT_EQ(g.prefs().getFloat("FuelCapacity"), 100.0f);
    EXPECT_FLOAT_EQ(g.prefs().getFloat("Car3_FrontSuspensionsDistance"), 0.05f);
    EXPECT_EQ(g.prefs().getInt("Car3"), 1);
    EXPECT_EQ(g.prefs().getInt("Araba3"), 20);
}

TEST(MenuStart, NamedProfileKeepsBalancesAndShowsALoadingPictureForFourSeconds) {
    GarageWorld g;
    // Has to come before the start, or the start sequence would replace the balances below with
    // 1000, 60 and 25.
    g.nameProfile("Aylin");
    g.prefs().setInt("MoneyDolar", 4321);
    g.prefs().setInt("Gold", 7);
    g.prefs().setInt("RocketGame", 3);
    g.prefs().setInt("CurrentCar", 15);
    g.startMenu();

    EXPECT_FALSE(g.shown("UserNamePanels"));
    EXPECT_EQ(g.playerName->text, "Aylin");
    EXPECT_EQ(g.plate->text, "Aylin");
    EXPECT_EQ(g.money->text, "4321");
    EXPECT_EQ(g.carOnStand(), 15);
    EXPECT_NE(g.tip->text, "");
    // Reads which picture the menu chose instead of expecting a fixed one. The reference is taken
    // after the start, when the index has been set.
    const auto picture = g.ui->splashscreen[size_t(g.ui->splashindex)];
    EXPECT_TRUE(g.shown("loadingpanel"));
    EXPECT_TRUE(g.shown(picture));

    // Together with the frame inside startMenu() this makes 196 frames, still under four seconds.
    // The 0.1 seconds after it bring the total to 201 frames, just past four.
    g.run(3.9);
    EXPECT_TRUE(g.shown("loadingpanel"));
    g.run(0.1);
    EXPECT_FALSE(g.shown("loadingpanel"));
    EXPECT_FALSE(g.shown(picture));
}

TEST(MenuStart, RestoresTheStoredSettings) {
    struct Case {
        int graphics, expectedQuality, selectedGraphicsButton;
    };
    // Any level other than 0 and 1 behaves like 2.
    for (const Case& c : {Case{0, 2, 1}, Case{1, 1, 0}, Case{2, 3, 2}, Case{7, 3, 2}}) {
        GarageWorld g;
        g.prefs().setInt("GraphicsLevel", c.graphics);
        g.startMenu();
        EXPECT_EQ(g.world.services().qualityLevel, c.expectedQuality) << c.graphics;
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(GarageWorld::pictureOf(g.ui->GraphicsImage[size_t(i)]), i == c.selectedGraphicsButton ? g.selectedLook.get() : g.unselectedLook.get())
                << "level " << c.graphics << " button " << i;
    }
    struct ControlCase {
        int stored, selectedButton;
    };
    // The same button order as when choosing: 0 lights the third button, 1 the first, and the
    // unknown 5 falls to the middle one.
    for (const ControlCase& c : {ControlCase{0, 2}, ControlCase{1, 0}, ControlCase{5, 1}}) {
        GarageWorld g;
        g.prefs().setInt("GamePlayerLevel", c.stored);
        g.startMenu();
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(GarageWorld::pictureOf(g.ui->GamePlayImage[size_t(i)]) == g.selectedLook.get(), i == c.selectedButton)
                << "controls " << c.stored << " button " << i;
    }
}

TEST(MenuStart, StoredSoundOffStartsPausedAndMarksOnlyTheOffButton) {
    GarageWorld g;
    g.prefs().setInt("AudioPosition", 1);
    g.startMenu();
    EXPECT_TRUE(g.world.services().soundPaused);
    // Restoring paints a single button, whereas pressing one during play repaints both.
    EXPECT_EQ(GarageWorld::pictureOf(g.ui->AudioImage[1]), g.selectedLook.get());
    EXPECT_EQ(GarageWorld::pictureOf(g.ui->AudioImage[0]), g.sceneLook.get()) << "the other button keeps the scene's look";

    GarageWorld on;
    // Paused beforehand, so the start sequence has to lift the pause itself; the profile's default
    // of 0 means sound on.
    on.world.services().soundPaused = true;
    on.startMenu();
    EXPECT_FALSE(on.world.services().soundPaused);
    EXPECT_EQ(GarageWorld::pictureOf(on.ui->AudioImage[0]), on.selectedLook.get());
}

TEST(MenuStart, FuelGaugeShowsABandForEveryLevel) {
    struct Case {
        float fuel;
        int picture; // -1: the picture the scene set
    };
    // Upper limits are inclusive and fractions count: 25 is still in the first band, 25.5 already
    // in the second, and 75.9 in the last. Values below 0 or above 100 fall into the nearest end
    // band. NaN matches no band, so the picture is left as the scene set it.
    const Case cases[] = {{0, 0}, {25, 0}, {25.5f, 1}, {26, 1}, {50, 1}, {50.5f, 2}, {51, 2}, {75, 2},
                          {75.9f, 3}, {76, 3}, {100, 3}, {100.5f, 3}, {-1, 0}, {std::nanf(""), -1}};
    for (const Case& c : cases) {
        GarageWorld g;
        g.nameProfile(); // a fresh profile would refill the tank to 100
        g.prefs().setFloat("FuelCapacity", c.fuel);
        g.startMenu();
        const engine::Sprite* expected = c.picture < 0 ? g.sceneLook.get() : g.fuelSprites[size_t(c.picture)].get();
        EXPECT_EQ(GarageWorld::pictureOf(g.ui->FuelImage), expected) << c.fuel;
    }
}

TEST(MenuStart, GarageCarKeepsTheStoredFuelWhileTheMenuRuns) {
    // The garage car started before the fresh values were written; its fuel saves must not
    // carry its stale tank into the profile.
    GarageWorld g;
    // The unnamed profile is deliberate: its start writes 100 into the tank after the car has
    // begun with another value.
    g.startMenu();
    g.run(31);
    EXPECT_FLOAT_EQ(g.prefs().getFloat("FuelCapacity"), 100.0f);
}

// Front and rear get different distances, neither of them the first-run 0.05, so swapped axles or
// ignored values would both show. The profile must be named, because an unnamed start resets the
// distances to 0.05.
TEST(MenuStart, LoadsTheShownCarsTuning) {
    GarageWorld g;
    g.nameProfile();
    g.prefs().setFloat("Car1_FrontSuspensionsDistance", 0.12f);
    g.prefs().setFloat("Car1_RearSuspensionsDistance", 0.08f);
    g.prefs().setInt("CurrentCar", 1);
    g.startMenu();
    EXPECT_FLOAT_EQ(g.cars[1]->suspensionDistance(vehicle::WheelSlot::FrontRight), 0.12f);
    EXPECT_FLOAT_EQ(g.cars[1]->suspensionDistance(vehicle::WheelSlot::RearLeft), 0.08f);
    // The shown car is registered as the active one without being controlled; the two roles are
    // separate in the vehicle settings.
    EXPECT_EQ(vehicle::settingsOf(g.world).activePlayerVehicle(), g.cars[1]);
    EXPECT_EQ(vehicle::settingsOf(g.world).controlledVehicle(), nullptr) << "nobody drives the car on the stand";
}

} // namespace
