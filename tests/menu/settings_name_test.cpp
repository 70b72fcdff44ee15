// The settings panel's toggle buttons and what they store, and the player's name entry.
#include "garage_world.h"

#include <gtest/gtest.h>

namespace {

using namespace menutest;

// GoogleTest builds a new fixture for each test, so each test gets its own garage with the menu
// already started. A test that calls startMenu again is therefore playing the next run of the game
// over the same stored prefs.
struct Settings : ::testing::Test {
    GarageWorld g;
    void SetUp() override { g.startMenu(); }
    // Which buttons of a group look selected, as 0/1 per button.
    std::vector<int> selected(const std::vector<engine::Ref<engine::SceneObject>>& buttons) const {
        std::vector<int> out;
        // A button counts as selected only when its picture is the very object selectedLook points
        // to; any other picture reads as 0.
        for (auto& b : buttons) out.push_back(GarageWorld::pictureOf(b) == g.selectedLook.get() ? 1 : 0);
        return out;
    }
};

TEST_F(Settings, SoundButtonsPauseEverythingAndTheChoiceOutlivesARestart) {
    g.ui->CloseAudio();
    EXPECT_TRUE(g.world.services().soundPaused);
    // The second button is "off", so {0, 1} goes with a stored 1; opening the sound again gives
    // {1, 0} and a stored 0.
    EXPECT_EQ(selected(g.ui->AudioImage), (std::vector<int>{0, 1}));
    EXPECT_EQ(g.prefs().getInt("AudioPosition"), 1);
    g.ui->ButtonClickAudios(0);
    EXPECT_EQ(g.soundsPlayed(), 0u) << "a click during the pause is not heard later";

    // Only the live flag is cleared here while the stored 1 stays, so the pause seen after
    // startMenu can only come from the prefs.
    g.world.services().soundPaused = false; // a new run of the game
    g.startMenu();
    EXPECT_TRUE(g.world.services().soundPaused);

    g.ui->OpenAudio();
    EXPECT_FALSE(g.world.services().soundPaused);
    EXPECT_EQ(selected(g.ui->AudioImage), (std::vector<int>{1, 0}));
    EXPECT_EQ(g.prefs().getInt("AudioPosition"), 0);
}

TEST_F(Settings, GraphicsButtonsSetQualityAndAnUnknownChoiceStoresNothing) {
    struct Case {
        int choice;
        std::vector<int> looks;
        int quality, stored;
    };
    // The order of the cases matters. Choices 1, 0 and 2 light the first, second and third button
    // and store themselves. Then 5 and -1 light the middle button and set quality 0, but the pref
    // must still hold the 2 left by the case before them.
    const Case cases[] = {{1, {1, 0, 0}, 1, 1}, {0, {0, 1, 0}, 2, 0}, {2, {0, 0, 1}, 3, 2}, {5, {0, 1, 0}, 0, 2}, {-1, {0, 1, 0}, 0, 2}};
    for (const Case& c : cases) {
        g.ui->GraphicsLevel(c.choice);
        EXPECT_EQ(selected(g.ui->GraphicsImage), c.looks) << c.choice;
        EXPECT_EQ(g.world.services().qualityLevel, c.quality) << c.choice;
        EXPECT_EQ(g.prefs().getInt("GraphicsLevel"), c.stored) << c.choice;
    }
    // The last case left the live quality at 0 and the pref at 2, so reading 3 proves that the
    // start went by the pref.
    g.startMenu();
    EXPECT_EQ(g.world.services().qualityLevel, 3) << "the next start restores the stored choice";
}

TEST_F(Settings, ControlButtonsStoreTheirChoiceAndAnythingElseMeansTilt) {
    struct Case {
        int choice;
        std::vector<int> looks;
        int stored;
    };
    // The buttons are not in the order of the choices: 0 lights the third, 1 the first and 2 the
    // second. An unknown 3 ends up with the same look and stored value as 2.
    for (const Case& c : {Case{0, {0, 0, 1}, 0}, Case{1, {1, 0, 0}, 1}, Case{2, {0, 1, 0}, 2}, Case{3, {0, 1, 0}, 2}}) {
        g.ui->GamePlayLevel(c.choice);
        EXPECT_EQ(selected(g.ui->GamePlayImage), c.looks) << c.choice;
        EXPECT_EQ(g.prefs().getInt("GamePlayerLevel"), c.stored) << c.choice;
    }
}

TEST(NameEntry, ShortNamesAreRefusedAndFiveCharactersAreStoredAsTyped) {
    struct Case {
        const char* typed;
        bool accepted;
    };
    // Length is counted in UTF-16 units, not bytes. "Işı" takes 1 + 2 + 2 = 5 bytes but is three
    // units, so it is refused, while "Ali" and an emoji make 3 + 2 = 5 units and pass.
    const Case cases[] = {
        {"Deni", false},
        {"", false},
        {"Deniz", true},
        {"     ", true},      // spaces count, and are kept
        {"Şükrü", true},      // five letters in more than five bytes
        {"Işı", false},
        {"Ali\xF0\x9F\x9A\x97", true}, // an emoji is two UTF-16 units
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // Each case needs its own world, or a name accepted earlier would still be stored when a
        // refused one is checked.
        GarageWorld g;
        g.startMenu();
        g.nameInput->setText(c.typed);
        g.ui->UserNameSave();
        EXPECT_EQ(g.prefs().getInt("UserNamePanel"), c.accepted ? 1 : 0);
        EXPECT_EQ(g.prefs().getString("UserName"), c.accepted ? c.typed : "");
        EXPECT_EQ(g.shown("UserNamePanels"), !c.accepted);
        EXPECT_EQ(g.nameAlert->color == (engine::Color{1, 0, 0, 1}), !c.accepted);
        if (c.accepted) {
            EXPECT_EQ(g.playerName->text, c.typed);
        }
    }
}

// Other players see the name as the nickname: nothing in it may move or hide their text.
TEST(NameEntry, ControlAndDirectionCharactersAreDroppedBeforeTheNameIsStored) {
    struct Case {
        std::string typed, stored; // "" stored: refused as too short once cleaned
    };
    // Cleaning comes before the length check. The escape character goes but the printable "[31m"
    // after it stays. In the last case only "Ali" is left, three units, so it is refused; had each
    // invalid byte become a replacement character, the name would have reached five.
    const Case cases[] = {
        {"\u202E" "Deniz\x1b[31m", "Deniz[31m"},
        {"Se\u2066lin\u2069\u200F", "Selin"},
        {"Ali\t\n\x7f\u0085!!", "Ali!!"},
        {"\x01\x02\x03Ali\xff\xfe", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        GarageWorld g;
        g.startMenu();
        g.nameInput->setText(c.typed);
        g.ui->UserNameSave();
        EXPECT_EQ(g.prefs().getString("UserName"), c.stored);
    }
}

TEST(NameEntry, ASavedNameEndsTheFreshProfileAndReachesThePlateAtOnce) {
    GarageWorld g;
    g.startMenu();
    g.nameInput->setText("Selin");
    g.ui->UserNameSave();
    EXPECT_EQ(g.plate->text, "Selin") << "the stand's plate shows the name just typed";
    // A start that still took the profile for a fresh one could reset the money, so an amount set
    // between the two starts shows whether it did.
    g.prefs().setInt("MoneyDolar", 2500);

    g.startMenu();
    EXPECT_FALSE(g.shown("UserNamePanels"));
    EXPECT_TRUE(g.shown("loadingpanel"));
    EXPECT_EQ(g.plate->text, "Selin");
    EXPECT_EQ(g.prefs().getInt("MoneyDolar"), 2500);
}

} // namespace
