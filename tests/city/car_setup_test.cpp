// The player car's set-up: saved looks (not on the police car), the plate, the 15-second drift
// payout, the money floor, the fuel panel while the tank is empty, and the siren toggle.
#include "city_world.h"

#include <gtest/gtest.h>

using namespace citytest;

namespace {

// Writes one car's looks as five integers, each under a key that ends in the car number: car 3
// gets Araba3, ArabaCam3 and so on. All the looks share one type, so swapped arguments still
// compile; keep the order body, glass, wheel, caliper, neon.
void saveLooks(store::ProfileStore& prefs, int car, int body, int glass, int wheel, int caliper, int neon) {
    const std::string n = std::to_string(car);
    prefs.setInt("Araba" + n, body);
    prefs.setInt("ArabaCam" + n, glass);
    prefs.setInt("ArabaTekerlek" + n, wheel);
    prefs.setInt("ArabaCaliper" + n, caliper);
    prefs.setInt("ArabaNeon" + n, neon);
}

} // namespace

TEST(CarSetup, PaintsTheSavedLooksButThePoliceCarKeepsItsLivery) {
    struct Case {
        int car;
        bool saved;
        bool painted;
    };
    for (const Case c : {Case{3, true, true}, Case{5, false, true}, Case{12, true, false}}) {
        CityWorld w;
        // Glass 2, wheel 3 and caliper 1 are different entries, so a colour taken from another
        // part's key can show up in the checks below.
        if (c.saved) saveLooks(w.prefs(), c.car, 1, 2, 3, 1, 2);
        w.spawnCar(c.car);
        w.frame();
        SCOPED_TRACE("car " + std::to_string(c.car));
        if (!c.painted) {
            EXPECT_EQ(w.body->mainTexture, w.factoryBody);
            EXPECT_EQ(w.glass->color, (engine::Color{0.5f, 0.5f, 0.5f, 1}));
            EXPECT_EQ(w.neon->textures["_ShadowTex"], w.factoryNeon);
            continue;
        }
        // A never-customised car reads 0 for every key: entry 0 of every table.
        const int body = c.saved ? 1 : 0, glass = c.saved ? 2 : 0, wheel = c.saved ? 3 : 0, caliper = c.saved ? 1 : 0, neon = c.saved ? 2 : 0;
        EXPECT_EQ(w.body->mainTexture, w.bodyTextures[body]);
        EXPECT_EQ(w.glass->color, lookColour(glass));
        EXPECT_EQ(w.wheels->color, lookColour(wheel));
        EXPECT_EQ(w.calipers->color, lookColour(caliper));
        EXPECT_EQ(w.neon->textures["_ShadowTex"], w.neonTextures[neon]);
    }
}

// Saves kLookEntries as the body, the first index past the end. The expected log text spells it as
// 4, so valid entries run from 0 to 3, and a change of kLookEntries needs a change of that text
// too.
TEST(CarSetup, AnIndexPastItsTableLeavesThatPartAndSaysWhich) {
    CityWorld w;
    saveLooks(w.prefs(), 3, kLookEntries, 1, 1, 1, 1);
    w.spawnCar(3);
    w.frame();
    EXPECT_EQ(w.body->mainTexture, w.factoryBody);
    EXPECT_EQ(w.glass->color, lookColour(1)) << "the other parts are still painted";
    EXPECT_TRUE(w.world.log().contains("GetCarController.CarTexture has no entry 4"));
}

TEST(CarSetup, ThePlateShowsThePlayersNameOrNothing) {
    for (const char* name : {"Ali Veli", ""}) {
        CityWorld w;
        // For the empty name the key is not written at all, so that round covers a profile without
        // a UserName.
        if (*name) w.prefs().setString("UserName", name);
        auto& setup = w.spawnCar(0);
        EXPECT_EQ(setup.plakam->text, name);
        EXPECT_EQ(setup.uigamescripts.get(), w.hud);
        EXPECT_NE(setup.targetVehicle.get(), nullptr);
    }
}

TEST(CarSetup, DriftMoneyIsPaidEveryFifteenSecondsWithoutItsFraction) {
    CityWorld w;
    auto& setup = w.spawnCar(3);
    w.frame();
    ASSERT_NE(setup.cardrift.get(), nullptr);
    EXPECT_EQ(setup.cardrift->object().name(), "Car3") << "the scorer rides on the car";
    setup.cardrift->totalMoney = 7.9f;
    // Stops short of 15 seconds, so the balance must still be the opening 1000; the next 1.2
    // seconds cross the mark and 7.9 pays 7.
    w.run(13.9);
    EXPECT_EQ(w.prefs().getInt("MoneyDolar"), 1000);
    w.run(1.2);
    EXPECT_EQ(w.prefs().getInt("MoneyDolar"), 1007);
    EXPECT_EQ(setup.cardrift->totalMoney, 0);
    EXPECT_TRUE(w.world.log().contains("1007"));
    // The fraction is dropped, not carried over: 1007 + 20 = 1027, while a kept 0.9 would make
    // 21.4 and pay 21.
    setup.cardrift->totalMoney = 20.5f;
    w.run(15);
    EXPECT_EQ(w.prefs().getInt("MoneyDolar"), 1027);
}

// The floor replaces the balance and does not add to it: -40 becomes 100, not 60.
TEST(CarSetup, MoneyAtOrBelowZeroIsOneHundredAfterTheNextPhysicsStep) {
    for (int balance : {0, -40}) {
        CityWorld w;
        w.spawnCar(0);
        w.frame();
        w.prefs().setInt("MoneyDolar", balance);
        w.frame();
        EXPECT_EQ(w.prefs().getInt("MoneyDolar"), 100) << balance;
    }
}

TEST(CarSetup, AnEmptyTankKeepsTheFuelPanelOpen) {
    CityWorld w;
    auto& setup = w.spawnCar(0);
    w.run(1.2);
    EXPECT_FALSE(w.fuelPanel->activeSelf());
    w.carOf(setup).fuelConsumption = false; // hold the level where the test puts it
    // Half a unit still counts as fuel; the panel opens at exactly 0.
    w.carOf(setup).fuelTank = 0.5f;
    w.frame();
    EXPECT_FALSE(w.fuelPanel->activeSelf());
    w.carOf(setup).fuelTank = 0;
    w.frame();
    EXPECT_TRUE(w.fuelPanel->activeSelf());
    // The panel is opened again on the next frame for as long as the tank is empty, so closing it
    // alone does not get rid of it.
    w.fuelPanel->setActive(false); // closed without buying
    w.frame();
    EXPECT_TRUE(w.fuelPanel->activeSelf());

    // Too poor to refuel: the balance is lifted to one refuel, and the car can drive on.
    w.prefs().setInt("MoneyDolar", kFuelPrice - 1);
    w.frame();
    EXPECT_EQ(w.prefs().getInt("MoneyDolar"), kFuelPrice);
    // Buying fills the tank and takes the price within the call, which leaves exactly 0 until the
    // next frame applies the floor.
    w.hud->BuyFuelMoney(0);
    EXPECT_EQ(w.carOf(setup).fuelTank, 100);
    EXPECT_EQ(w.prefs().getInt("MoneyDolar"), 0);
    w.frame();
    EXPECT_EQ(w.prefs().getInt("MoneyDolar"), 100) << "the usual floor, and no more: the tank holds fuel";
}

TEST(CarSetup, ThePoliceSirenButtonHidesThenShowsTheSirenLights) {
    CityWorld w;
    auto& police = w.spawnCar(12);
    w.frame();
    auto* button = w.sirenButton->getComponent<engine::Button>();
    ASSERT_TRUE(w.sirenButton->activeSelf());
    EXPECT_EQ(police.SirenButton.get(), button);
    button->click();
    EXPECT_FALSE(police.Sirenler->activeSelf()) << "the first click hides them";
    button->click();
    EXPECT_TRUE(police.Sirenler->activeSelf());
    // The lights are on at this point, so a click that still toggled would hide them.
    police.indexsiren = 2;
    button->click();
    EXPECT_TRUE(police.Sirenler->activeSelf()) << "any other state does nothing";

    // A fresh world, so that no listener from the police car can be counted here.
    CityWorld other;
    other.spawnCar(4);
    other.frame();
    EXPECT_EQ(other.sirenButton->getComponent<engine::Button>()->onClick.listenerCount(), 0u);
    EXPECT_FALSE(other.sirenButton->activeSelf()) << "the HUD hides it for any other car";
}
