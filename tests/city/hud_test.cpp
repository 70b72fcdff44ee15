// The city HUD: finding the car, refuelling for money, the reset rule, the siren button's
// visibility, the preset buttons' colours, the way home, and the phone set-up of the controls.
#include "city_world.h"

#include <gtest/gtest.h>

using namespace citytest;

// Brackets the moment from both sides: nothing is found after 45 frames, and the car is there
// after 55.
TEST(Hud, FindsTheCarOneSecondIntoTheScene) {
    CityWorld w;
    auto& setup = w.spawnCar(7);
    w.run(0.9);
    EXPECT_EQ(w.hud->carconttollers.get(), nullptr);
    w.run(0.2);
    EXPECT_EQ(w.hud->carconttollers.get(), &setup);
}

TEST(Hud, ARefuelFillsTheTankForTheFullPriceOnlyWhenAffordable) {
    struct Case {
        int money;
        int argument;
        bool refuels;
    };
    // The price itself is enough and one less is not. The third case has plenty of money, so its
    // refusal comes from the argument alone.
    for (const Case c : {Case{kFuelPrice, 0, true}, Case{kFuelPrice - 1, 0, false}, Case{5000, 1, false}}) {
        CityWorld w;
        auto& setup = w.spawnCar(0);
        // Long enough for the HUD to have found the car, which happens about one second in.
        w.run(1.1);
        auto& car = w.carOf(setup);
        // With consumption off, the tank changes through the purchase and not through driving, so
        // the exact comparisons below hold.
        car.fuelConsumption = false;
        car.fuelTank = 0;
        w.frame();
        ASSERT_TRUE(w.fuelPanel->activeSelf());
        w.prefs().setInt("MoneyDolar", c.money);
        // Cleared so that the 100 read back later must have been written by the purchase.
        w.prefs().setFloat("FuelCapacity", 0);
        w.hud->BuyFuelMoney(c.argument);
        SCOPED_TRACE(std::to_string(c.money) + " money, argument " + std::to_string(c.argument));
        if (!c.refuels) {
            EXPECT_EQ(car.fuelTank, 0);
            EXPECT_EQ(w.prefs().getInt("MoneyDolar"), c.money);
            EXPECT_TRUE(w.fuelPanel->activeSelf());
            continue;
        }
        EXPECT_EQ(car.fuelTank, 100);
        EXPECT_EQ(w.prefs().getFloat("FuelCapacity"), 100) << "saved at once";
        // Read before another frame runs, because the next one raises the balance from 0 to 100.
        EXPECT_EQ(w.prefs().getInt("MoneyDolar"), 0);
        EXPECT_FALSE(w.fuelPanel->activeSelf());
        w.frame();
        EXPECT_EQ(w.prefs().getInt("MoneyDolar"), 100) << "the floor lifts the empty balance";
    }
}

TEST(Hud, TwoResetsInARowThenTheButtonRestsThreeSeconds) {
    CityWorld w;
    auto& setup = w.spawnCar(0);
    w.run(1.5);
    auto& car = w.carOf(setup);
    // Any preset other than 0 would do; it makes the reset's return to preset 0 visible.
    w.settings().selectPreset(4);
    // Taken right before the press and compared with no frame in between, so gravity cannot blur
    // the 4 m lift.
    const float y = car.object().position().y;
    w.hud->ResetMyCar();
    EXPECT_NEAR(car.object().position().y, y + 4, 1e-3);
    EXPECT_EQ(w.settings().selectedPreset, 0);
    // Two seconds between presses do not clear the count, so the next press is still the second in
    // the row.
    w.run(2);
    w.hud->ResetMyCar();
    EXPECT_TRUE(w.resetButton->interactable);
    const engine::Vec3 before = car.object().position();
    w.settings().selectPreset(4);
    w.hud->ResetMyCar();
    EXPECT_EQ(car.object().position(), before) << "the third press does not reset";
    EXPECT_EQ(w.settings().selectedPreset, 4);
    EXPECT_FALSE(w.resetButton->interactable);
    EXPECT_EQ(w.hud->resetindex, 3);
    // The rest period is checked at 2.9 s and again at 3.1 s after the third press.
    w.run(2.9);
    EXPECT_FALSE(w.resetButton->interactable);
    w.run(0.2);
    EXPECT_TRUE(w.resetButton->interactable);
    EXPECT_EQ(w.hud->resetindex, 0);
}

TEST(Hud, TheSirenButtonShowsForThePoliceCarInACityOnly) {
    struct Case {
        const char* scene;
        int car;
        bool shownAtStart;
        bool shown;
    };
    // The city rows start with the opposite of the expected state, so a script that did nothing
    // would fail. The last row starts shown and stays shown, although car 3 hides the button in a
    // city.
    for (const Case c : {Case{"FreeCityMode2", 12, false, true}, Case{"FreeCityMode2", 3, true, false},
                         Case{"FreeCityMode3", 12, false, true}, Case{"TestTrack", 3, true, true}}) {
        CityWorld w(c.scene);
        w.sirenButton->setActive(c.shownAtStart);
        // No car is spawned here: the saved index alone decides, and it has to be set before the
        // first frame.
        w.prefs().setInt("CurrentCar", c.car);
        w.frame();
        EXPECT_EQ(w.sirenButton->activeSelf(), c.shown) << c.scene << ", car " << c.car;
    }
}

TEST(Hud, ThePresetButtonsShowTheSelectedPreset) {
    struct Case {
        int preset;
        int lit;
    };
    CityWorld w;
    // One world serves all cases, so the previous button must also go dark. Presets 3 and 1 have
    // no button of their own and light the first one.
    for (const Case c : {Case{0, 0}, Case{2, 1}, Case{4, 2}, Case{3, 0}, Case{1, 0}}) {
        w.controls->CarControllerType(c.preset);
        w.frame();
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(w.presetImages[size_t(i)]->color, i == c.lit ? kSelected : kOther) << "preset " << c.preset << ", button " << i;
    }
}

TEST(Hud, ReturnHomeShowsALoadingScreenAndReachesTheGarageTwoSecondsLater) {
    CityWorld w;
    w.frame();
    w.hud->ReturnHome();
    // Either screen may be chosen, so the test counts the visible ones instead of naming one.
    const int shown = int(w.loadingScreens[0]->activeSelf()) + int(w.loadingScreens[1]->activeSelf());
    EXPECT_EQ(shown, 1);
    w.run(1.9);
    EXPECT_EQ(w.world.sceneName(), "FreeCityMode1");
    w.run(0.2);
    EXPECT_EQ(w.world.sceneName(), "Garage_Scene");
}

TEST(Hud, TheControlsAreSetForThePhoneFromTheSettings) {
    struct Case {
        int level;
        vehicle::MobileControlScheme scheme;
    };
    // Level 7 shows that values above 2 end up on tilt as well.
    for (const Case c : {Case{0, vehicle::MobileControlScheme::TouchButtons}, Case{1, vehicle::MobileControlScheme::SteeringWheel},
                         Case{2, vehicle::MobileControlScheme::Tilt}, Case{7, vehicle::MobileControlScheme::Tilt}}) {
        CityWorld w;
        w.prefs().setInt("GamePlayerLevel", c.level);
        // The remainder alternates the sound setting: levels 1 and 7 store 1 and expect paused
        // sound, 0 and 2 store 0.
        w.prefs().setInt("AudioPosition", c.level % 2);
        w.settings().selectPreset(4);
        w.frame();
        EXPECT_EQ(w.settings().mobileScheme, c.scheme) << c.level;
        EXPECT_EQ(w.settings().controllerType, vehicle::ControllerType::Mobile);
        EXPECT_EQ(w.settings().selectedPreset, 0);
        EXPECT_EQ(w.world.services().soundPaused, c.level % 2 != 0);
    }
}

TEST(Hud, TheNitrousSliderShowsTheReserveOrLogsError) {
    CityWorld w;
    w.frame();
    EXPECT_TRUE(w.world.log().contains("Error")) << "no car yet";
    auto& setup = w.spawnCar(0);
    // The car's scripts start in this frame, so the reserve is set after it.
    w.frame();
    w.carOf(setup).nitrous = 40;
    w.frame();
    // A reserve of 40 reads as 0.4 on the slider; the tolerance leaves room for a small change
    // during the frame.
    EXPECT_NEAR(w.nitroSlider->value(), 0.4f, 0.01f);
}
