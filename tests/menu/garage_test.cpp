// The garage: browsing, what the purchase buttons offer, buying cars and rockets, the six-car
// mission, and closing the garage back onto the selected car.
#include "garage_world.h"

#include <gtest/gtest.h>

namespace {

using namespace menutest;

// Goes through the garage as a player would: CarIndexSystem puts a car on the stand and, if it is
// owned, saves it as CurrentCar; BuyCar acts on the car being browsed; CloseGarage returns to
// CurrentCar. Results are read from the preferences, the visible buttons and the number of sounds
// played. SetUp writes its preferences before the menu starts and then opens the garage, so each
// test begins with car 0 on the stand.
struct Garage : ::testing::Test {
    GarageWorld g;
    void SetUp() override {
        g.nameProfile();
        g.prefs().setInt("DefMaterialsSystem", 1);
        g.startMenu();
        g.ui->OpenGarage();
    }
    bool customiseEntry() const { return g.shown(g.ui->CustomizePanel[0]); }
};

TEST_F(Garage, OpensOnTheSelectedCarAndBrowsingAnOwnedCarSelectsIt) {
    EXPECT_TRUE(g.shown("GaragePanel"));
    EXPECT_FALSE(g.shown("MenuOtherPanel"));
    EXPECT_EQ(g.carOnStand(), 0);

    g.ui->CarIndexSystem(15);
    EXPECT_EQ(g.carOnStand(), 15);
    EXPECT_EQ(g.prefs().getInt("CurrentCar"), 15);
    EXPECT_FALSE(g.shown("BuyCarMoney"));
    EXPECT_FALSE(g.shown("BuyCarGold"));
    EXPECT_TRUE(customiseEntry());
    // The expected position is worked out from the car's index: 15 / 20 + 0.02 = 0.77.
    EXPECT_FLOAT_EQ(g.ui->SpeedDriftSlider[2]->value(), 15 / 20.0f + 0.02f);
    EXPECT_EQ(vehicle::settingsOf(g.world).activePlayerVehicle(), g.cars[15]);

    g.ui->CarIndexSystem(12);
    EXPECT_FALSE(customiseEntry()) << "the police car keeps its livery";
    EXPECT_EQ(g.prefs().getInt("CurrentCar"), 12);
}

TEST_F(Garage, UnownedCarsOfferTheirCurrencyAndCar16KeepsTheButtons) {
    g.ui->CarIndexSystem(7);
    EXPECT_EQ(g.moneyPrice->text, "7000");
    EXPECT_TRUE(g.shown("BuyCarMoney"));
    EXPECT_FALSE(g.shown("BuyCarGold"));
    EXPECT_FALSE(customiseEntry());

    g.ui->CarIndexSystem(9);
    EXPECT_EQ(g.goldPrice->text, "90");
    EXPECT_FALSE(g.shown("BuyCarMoney"));
    EXPECT_TRUE(g.shown("BuyCarGold"));

    // Car 16 leaves the buttons as the previous car set them. The gold button is still up from car
    // 9, so the order of browsing matters here.
    g.ui->CarIndexSystem(16);
    EXPECT_EQ(g.carOnStand(), 16);
    EXPECT_TRUE(g.shown("BuyCarGold"));
    EXPECT_EQ(g.prefs().getInt("CurrentCar"), 0) << "an unowned car is never selected";
}

TEST_F(Garage, ClosingOnAnUnownedCarReturnsToTheSelectedOneWithItsLooks) {
    g.ui->CarIndexSystem(1);
    // Saved only after car 1 was shown, and car 4 is browsed next, so texture 6 can appear only if
    // the look is applied on the way back.
    g.prefs().setInt("Araba1", 6);
    g.ui->CarIndexSystem(4);
    g.ui->CloseGarage();
    EXPECT_EQ(g.prefs().getInt("CurrentCar"), 1);
    EXPECT_EQ(g.carOnStand(), 1);
    EXPECT_EQ(g.body[1]->mainTexture, g.bodyTextures[6]);
    EXPECT_FALSE(g.shown("GaragePanel"));
    EXPECT_TRUE(g.shown("MenuOtherPanel"));
}

TEST_F(Garage, BuyingAtTheExactPriceEmptiesTheBalanceAndTheFloorRefillsIt) {
    struct Case {
        int car;
        const char* currency;
        int price;
    };
    // One car for each currency, with every attempt made one short of the price and then exactly
    // at it.
    for (const Case& c : {Case{5, "MoneyDolar", 5000}, Case{10, "Gold", 100}}) {
        SCOPED_TRACE(c.car);
        g.ui->CarIndexSystem(c.car);
        g.prefs().setInt(c.currency, c.price - 1);
        // Counted before the refusal, so the sale must account for the only new sound.
        const size_t sounds = g.soundsPlayed();
        g.ui->BuyCar();
        EXPECT_EQ(g.prefs().getInt("Car" + std::to_string(c.car)), 0) << "one short: refused";
        EXPECT_EQ(g.prefs().getInt(c.currency), c.price - 1);
        EXPECT_EQ(g.soundsPlayed(), sounds);

        g.prefs().setInt(c.currency, c.price);
        g.ui->BuyCar();
        EXPECT_EQ(g.prefs().getInt("Car" + std::to_string(c.car)), 1);
        EXPECT_EQ(g.prefs().getInt("CurrentCar"), c.car);
        EXPECT_EQ(g.prefs().getInt(c.currency), 0);
        EXPECT_EQ(g.soundsPlayed(), sounds + 1);
        EXPECT_FALSE(g.shown("BuyCarMoney"));
        EXPECT_FALSE(g.shown("BuyCarGold"));
        EXPECT_TRUE(customiseEntry());
    }
    // The first frame since the purchases. Until now the spent balances could stay at 0.
    g.frame();
    EXPECT_EQ(g.prefs().getInt("MoneyDolar"), 100) << "the money floor; gold has none";
    EXPECT_EQ(g.prefs().getInt("Gold"), 0);
}

TEST_F(Garage, SixthBoughtCarReachesTheMissionAndCountingStopsThere) {
    g.prefs().setInt("MoneyDolar", 1000000);
    g.prefs().setInt("Gold", 1000);
    for (int starter : {0, 1, 12, 15}) {
        g.ui->CarIndexSystem(starter);
        // The starters are already owned, and with plenty of both currencies only that can stop
        // the sale; none may count towards the mission.
        g.ui->BuyCar(); // starters are not for sale
    }
    EXPECT_EQ(g.prefs().getInt("TotalCar"), 0);

    const int bought[] = {2, 3, 6, 4, 9, 5, 7};
    for (int i = 0; i < 7; ++i) {
        g.ui->CarIndexSystem(bought[i]);
        g.ui->BuyCar();
        // The count rises from 1 to 6 and then stays, and the mission is reached at i = 5, the
        // sixth purchase. Car 7, bought last, is still sold although it no longer counts.
        EXPECT_EQ(g.prefs().getInt("TotalCar"), std::min(i + 1, 6)) << i;
        EXPECT_EQ(g.prefs().getInt("MissionSixCar"), i >= 5 ? 1 : 0) << i;
    }
    EXPECT_EQ(g.prefs().getInt("Car7"), 1);
}

TEST_F(Garage, RocketPackCostsExactlyTwentyThousand) {
    g.prefs().setInt("MoneyDolar", 19999);
    g.prefs().setInt("RocketGame", 25);
    g.prefs().setInt("Gold", 60);
    g.ui->BuyRocket();
    EXPECT_EQ(g.prefs().getInt("MoneyDolar"), 19999);
    EXPECT_EQ(g.prefs().getInt("RocketGame"), 25);
    EXPECT_EQ(g.soundsPlayed(), 0u);

    // At the exact price the pack adds 10 rockets (25 to 35) and 10 gold (60 to 70). The final 70
    // also shows that the refused attempt gave no gold.
    g.prefs().setInt("MoneyDolar", 20000);
    g.ui->BuyRocket();
    EXPECT_EQ(g.prefs().getInt("MoneyDolar"), 0);
    EXPECT_EQ(g.prefs().getInt("RocketGame"), 35);
    EXPECT_EQ(g.prefs().getInt("Gold"), 70);
    EXPECT_EQ(g.soundsPlayed(), 1u);
}

TEST_F(Garage, ACarIndexOutsideTheStandIsReportedAndChangesNothing) {
    // The index is rejected before anything changes, so both CarIndex and the car on the stand
    // stay at 0.
    g.ui->CarIndexSystem(40);
    EXPECT_EQ(g.ui->CarIndex, 0);
    EXPECT_EQ(g.carOnStand(), 0);
    EXPECT_TRUE(g.world.log().contains("no garage car 40"));
}

} // namespace
