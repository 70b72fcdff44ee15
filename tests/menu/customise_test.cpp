// Customisation in the garage: panels, previews undone by leaving, paid looks at 500, and the
// free smoke colour and suspension that reach the profile with the next tuning save.
#include "garage_world.h"

#include <gtest/gtest.h>
#include <functional>

namespace {

using namespace menutest;

// Drives the garage's customisation handlers in the order a player would: CustomizeController
// opens a category, a select handler previews a look on the car, and then either
// CarColorSelecetBuy stores it or CustumizePanelBack(0) or CloseGarage undoes it. Outcomes are
// read in three places: the materials of car 3, the visibility of named objects, and the saved
// preferences. SetUp leaves car 3 owned and on the stand with the category list open, glass look 4
// saved and the other looks at 0, so a test that expects a restored or unchanged look compares
// against those values.
struct Customise : ::testing::Test {
    GarageWorld g;
    void SetUp() override {
        g.nameProfile();
        g.startMenu(); // factory colours are the loading scene's; these looks all start at 0
        g.prefs().setInt("Car3", 1);
        g.prefs().setInt("ArabaCam3", 4);
        g.ui->OpenGarage();
        g.ui->CarIndexSystem(3);
        g.ui->CustomizeController(0);
    }
    // One button serves all the paid categories, so this answers for whichever preview is pending.
    bool buyShown() const { return g.shown("BuyCustomize"); }
};

TEST_F(Customise, PanelsFollowTheChosenCategory) {
    EXPECT_TRUE(g.shown("Categories"));
    EXPECT_FALSE(g.shown("CarSelectPanel"));
    EXPECT_FALSE(g.shown("CarFeturePanel"));
    EXPECT_FALSE(g.shown("CustomizeButton"));

    const std::pair<int, const char*> panels[] = {{1, "BodyPanel"}, {2, "GlassPanel"}, {3, "WheelPanel"}, {4, "NeonPanel"},
                                                  {5, "SmokePanel"}, {6, "CaliperPanel"}};
    // The panels are opened one straight after another, without going back to the list in between.
    for (const auto& [category, panel] : panels) {
        g.ui->CustomizeController(category);
        EXPECT_TRUE(g.shown(panel)) << category;
        EXPECT_FALSE(g.shown("Categories")) << category;
    }
    EXPECT_TRUE(g.cars[3]->smokePreview) << "the smoke panel shows the smoke";

    // Category 7 differs from 1 to 6: its panel opens beside the category list instead of
    // replacing it.
    g.ui->CustomizeController(7);
    EXPECT_TRUE(g.shown("Categories"));
    EXPECT_TRUE(g.shown("SuspensionPanel"));

    // 8 is the way out of customising: the list closes and the browsing panels hidden by SetUp's
    // call with 0 come back.
    g.ui->CustomizeController(8);
    EXPECT_TRUE(g.shown("CustomizeButton"));
    EXPECT_TRUE(g.shown("CarSelectPanel"));
    EXPECT_TRUE(g.shown("CarFeturePanel"));
    EXPECT_FALSE(g.shown("Categories"));
}

TEST_F(Customise, PreviewThenBackRestoresTheSavedLooksForFree) {
    // Taken before the first preview, so the comparison at the end covers both ways of leaving.
    const int money = g.prefs().getInt("MoneyDolar");
    g.ui->CustomizeController(1);
    g.ui->CarColorSelect(9);
    EXPECT_EQ(g.body[3]->mainTexture, g.bodyTextures[9]);
    EXPECT_FLOAT_EQ(g.body[3]->getFloat("_Metallic"), 0.7f);
    EXPECT_FLOAT_EQ(g.body[3]->getFloat("_Glossiness"), 0.6f);
    EXPECT_TRUE(buyShown());
    g.ui->CustumizePanelBack(0);
    EXPECT_EQ(g.body[3]->mainTexture, g.bodyTextures[0]);
    EXPECT_FALSE(buyShown());
    EXPECT_TRUE(g.shown("Categories"));

    // Three looks are previewed at once, with the category list showing and none of their panels
    // open. CloseGarage then has to undo all of them, not only the last one.
    g.ui->CarColorWhellSelect(11);
    g.ui->CarColorCaliperSelect(12);
    g.ui->CarNeonSelect(13);
    EXPECT_EQ(g.wheels[3]->color, lookColour(11));
    EXPECT_FLOAT_EQ(g.wheels[3]->getFloat("_Metallic"), 0.9f);
    EXPECT_EQ(g.calipers[3]->color, lookColour(12));
    EXPECT_EQ(g.neon[3]->getTexture("_ShadowTex"), g.neonTextures[13]);
    g.ui->CloseGarage();
    EXPECT_EQ(g.wheels[3]->color, lookColour(0));
    EXPECT_EQ(g.calipers[3]->color, lookColour(0));
    EXPECT_EQ(g.neon[3]->getTexture("_ShadowTex"), g.neonTextures[0]);
    EXPECT_EQ(g.prefs().getInt("MoneyDolar"), money);
}

TEST_F(Customise, BackWithAnyOtherArgumentDoesNothing) {
    g.ui->CustomizeController(1);
    g.ui->CarColorSelect(9);
    // Only 0 means back in these tests; with 1 the panel, the preview and the pending purchase
    // must all survive.
    g.ui->CustumizePanelBack(1);
    EXPECT_EQ(g.body[3]->mainTexture, g.bodyTextures[9]);
    EXPECT_TRUE(g.shown("BodyPanel"));
    EXPECT_TRUE(buyShown());
}

TEST_F(Customise, BuyButtonShowsOnlyForAChoiceOtherThanTheSavedOne) {
    g.ui->CustomizeController(2);
    // SetUp saved glass look 4, so 7 counts as a new choice. Picking 4 again still paints the
    // glass but leaves nothing to buy.
    g.ui->CarColorGlassSelect(7);
    EXPECT_TRUE(buyShown());
    g.ui->CarColorGlassSelect(4);
    EXPECT_EQ(g.glass[3]->color, lookColour(4));
    EXPECT_FALSE(buyShown());
}

TEST_F(Customise, EachPaidLookCostsFiveHundredAndIsRefusedAt499) {
    struct Case {
        int category;
        void (game::UIScripts::*preview)(int);
        const char* key;
    };
    // Each key ends in the car's number, 3. Category 5 is absent because smoke is not bought.
    const Case cases[] = {{1, &game::UIScripts::CarColorSelect, "Araba3"},
                          {2, &game::UIScripts::CarColorGlassSelect, "ArabaCam3"},
                          {3, &game::UIScripts::CarColorWhellSelect, "ArabaTekerlek3"},
                          {4, &game::UIScripts::CarNeonSelect, "ArabaNeon3"},
                          {6, &game::UIScripts::CarColorCaliperSelect, "ArabaCaliper3"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        g.ui->CustomizeController(c.category);
        std::invoke(c.preview, *g.ui, 8);
        // This is 4 for the glass and 0 for the others, so a refused purchase is checked against
        // the real saved look.
        const int before = g.prefs().getInt(c.key);
        g.prefs().setInt("MoneyDolar", 499);
        // Counted before the refused attempt but compared only after the successful one, so a
        // total of one more also proves that the refusal was silent.
        const size_t sounds = g.soundsPlayed();
        g.ui->CarColorSelecetBuy();
        EXPECT_EQ(g.prefs().getInt(c.key), before);
        EXPECT_EQ(g.prefs().getInt("MoneyDolar"), 499);
        EXPECT_TRUE(buyShown()) << "the preview and the buy button stay";

        // The refused preview is still pending, so buying again needs no new selection: 500 - 500
        // leaves 0.
        g.prefs().setInt("MoneyDolar", 500);
        g.ui->CarColorSelecetBuy();
        EXPECT_EQ(g.prefs().getInt(c.key), 8);
        EXPECT_EQ(g.prefs().getInt("MoneyDolar"), 0);
        EXPECT_FALSE(buyShown());
        EXPECT_EQ(g.soundsPlayed(), sounds + 1);
    }
    // No frame runs inside the loop, which is why the balance could be seen at 0. This first frame
    // applies the money floor and lifts it to 100.
    g.frame();
    EXPECT_EQ(g.prefs().getInt("MoneyDolar"), 100);

    // The bought look is what the car wears after leaving the panel.
    g.ui->CustumizePanelBack(0);
    // The body look was bought in the first round, and four other categories have been opened
    // since.
    EXPECT_EQ(g.body[3]->mainTexture, g.bodyTextures[8]);
}

TEST_F(Customise, SmokeAndSuspensionPanelsSellNothing) {
    // 5000 would pay for ten looks at 500, so an unchanged balance cannot be put down to a lack of
    // money.
    g.prefs().setInt("MoneyDolar", 5000);
    for (int category : {5, 7, 0, 8}) {
        g.ui->CustomizeController(category);
        g.ui->CarColorSelecetBuy();
    }
    EXPECT_EQ(g.prefs().getInt("MoneyDolar"), 5000);
}

TEST_F(Customise, SmokeColourIsFreeAndSavedAtOnce) {
    // 700 covers the price of a paid look, so a charge would show up here instead of being
    // refused.
    g.prefs().setInt("MoneyDolar", 700);
    g.ui->CustomizeController(5);
    g.ui->SmokeColor(6);
    EXPECT_EQ(g.cars[3]->smokeColor(0), lookColour(6));
    EXPECT_TRUE(g.cars[3]->smokePreview);
    // No buy or back call comes before this check: SmokeColor itself writes the preference.
    EXPECT_NE(g.prefs().getString("Car3_SmokeColors"), "");
    EXPECT_EQ(g.prefs().getInt("MoneyDolar"), 700);

    g.ui->CustumizePanelBack(0);
    EXPECT_FALSE(g.cars[3]->smokePreview);
}

TEST_F(Customise, SuspensionSlidersShowThreeTimesTheTravelAndSaveOnLeaving) {
    g.ui->CustomizeController(7);
    // The slider holds three times the wheel travel, so 0.15 stands for a travel of 0.05.
    EXPECT_NEAR(g.ui->UISuspensionSlider[0]->value(), 0.15f, 1e-6f);
    EXPECT_NEAR(g.ui->UISuspensionSlider[1]->value(), 0.15f, 1e-6f);

    // Slider 0 with SuspansiyonSlider sets the rear wheels and slider 1 with SuspansiyonSliderOn
    // the front: 0.6 / 3 = 0.2 and 0.3 / 3 = 0.1. Swapping the handlers would swap the axles.
    g.ui->UISuspensionSlider[0]->setValue(0.6f);
    g.ui->SuspansiyonSlider(g.ui->UISuspensionSlider[0]);
    g.ui->UISuspensionSlider[1]->setValue(0.3f);
    g.ui->SuspansiyonSliderOn(g.ui->UISuspensionSlider[1]);
    EXPECT_NEAR(g.cars[3]->suspensionDistance(vehicle::WheelSlot::RearRight), 0.2f, 1e-6f);
    EXPECT_NEAR(g.cars[3]->suspensionDistance(vehicle::WheelSlot::FrontRight), 0.1f, 1e-6f);
    EXPECT_EQ(g.prefs().getFloat("Car3_RearSuspensionsDistance"), 0.0f) << "stored only by the next tuning save";

    g.ui->CustumizePanelBack(0);
    EXPECT_NEAR(g.prefs().getFloat("Car3_RearSuspensionsDistance"), 0.2f, 1e-6f);
    EXPECT_NEAR(g.prefs().getFloat("Car3_FrontSuspensionsDistance"), 0.1f, 1e-6f);
}

TEST_F(Customise, ABrowsedCarBringsItsSavedSuspensionAndLeavingKeepsIt) {
    // Car 1 takes the stand first, so the values written for car 3 can reach it only by being
    // loaded when it is browsed again.
    g.ui->CarIndexSystem(1);
    g.prefs().setFloat("Car3_RearSuspensionsDistance", 0.12f);
    g.prefs().setFloat("Car3_FrontSuspensionsDistance", 0.09f);
    g.ui->CarIndexSystem(3);
    g.ui->CustomizeController(7);
    // 0.12 * 3 = 0.36 for the rear and 0.09 * 3 = 0.27 for the front.
    EXPECT_NEAR(g.ui->UISuspensionSlider[0]->value(), 0.36f, 1e-5f);
    EXPECT_NEAR(g.ui->UISuspensionSlider[1]->value(), 0.27f, 1e-5f);
    // Leaving saves even though no slider was touched, so the loaded values must come through the
    // round trip unchanged and not be overwritten by defaults.
    g.ui->CustumizePanelBack(0);
    EXPECT_NEAR(g.prefs().getFloat("Car3_RearSuspensionsDistance"), 0.12f, 1e-6f);
    EXPECT_NEAR(g.prefs().getFloat("Car3_FrontSuspensionsDistance"), 0.09f, 1e-6f);
}

} // namespace
