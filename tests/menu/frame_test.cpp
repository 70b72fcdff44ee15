// The menu's frame update (balances, money floor, mission goals and marker, internet
// indicator), leaving for other scenes, and the small menu handlers and scripts.
#include "garage_world.h"

#include "game/menu/canvas_money_gold_text.h"
#include "game/menu/lobby_audio_controller.h"
#include "game/menu/other_scene_managerr.h"

#include <gtest/gtest.h>

namespace {

using namespace menutest;

// Advances the menu by single frames or by seconds and checks what it wrote to the preferences,
// labels, visible objects and scene name. The MenuFrame tests share a named profile and a started
// menu; they change a preference or a service and then call frame(), because the menu reacts only
// when it updates. The remaining tests build their own GarageWorld, since many of them leave the
// menu scene or depend on the time since it started. Timers are checked by running to just before
// and just after the moment they are due.
struct MenuFrame : ::testing::Test {
    GarageWorld g;
    void SetUp() override {
        g.nameProfile();
        g.startMenu();
    }
};

TEST_F(MenuFrame, MoneyFloorShowsZeroForOneFrameThenOneHundred) {
    // The label is written before the floor is applied in the same frame, so it shows the old
    // balance while the preference already holds 100. The next frame catches up.
    g.prefs().setInt("MoneyDolar", 0);
    g.frame();
    EXPECT_EQ(g.money->text, "0");
    EXPECT_EQ(g.prefs().getInt("MoneyDolar"), 100);
    g.frame();
    EXPECT_EQ(g.money->text, "100");

    // A negative balance is raised to 100 outright, not by adding 100, which would give 60.
    g.prefs().setInt("MoneyDolar", -40);
    g.frame();
    EXPECT_EQ(g.money->text, "-40");
    EXPECT_EQ(g.prefs().getInt("MoneyDolar"), 100);
}

TEST_F(MenuFrame, BalanceMissionsAreSetFromTheirThresholds) {
    struct Case {
        const char* balance;
        int value;
        const char* goal;
        int expected;
    };
    // Each threshold is tried one below and exactly at its value, so reaching it is enough.
    const Case cases[] = {{"MoneyDolar", 149999, "MissionMoneyGame", 0}, {"MoneyDolar", 150000, "MissionMoneyGame", 1},
                          {"Gold", 299, "MissionGoldGame", 0}, {"Gold", 300, "MissionGoldGame", 1}};
    for (const Case& c : cases) {
        // Cleared each time so that a goal set by an earlier case cannot pass for this one.
        g.prefs().setInt(c.goal, 0);
        g.prefs().setInt(c.balance, c.value);
        g.frame();
        EXPECT_EQ(g.prefs().getInt(c.goal), c.expected) << c.balance << " " << c.value;
    }
}

TEST_F(MenuFrame, MissionMarkerShowsWhileAnyRewardWaits) {
    const char* goals[] = {"MissionTime", "MissionFuel", "MissionRepair", "MissionSixCar", "MissionMoneyGame",
                           "MissionGoldGame", "MissionDriftGame", "MissionUseRocket", "MissionBallGoal"};
    g.frame();
    EXPECT_FALSE(g.shown("MissionNokta"));
    // Collecting a reward leaves its goal at 1 and sets the matching "Okey" key, which turns the
    // marker off again. Each round therefore starts with a dark marker and proves that its own
    // goal lights it.
    for (const char* goal : goals) {
        SCOPED_TRACE(goal);
        g.prefs().setInt(goal, 1);
        g.frame();
        EXPECT_TRUE(g.shown("MissionNokta"));
        g.prefs().setInt(std::string(goal) + "Okey", 1); // reward collected
        g.frame();
        EXPECT_FALSE(g.shown("MissionNokta"));
    }
    // The loop left this reward collected. Making it uncollected again means that only the value 2
    // can be keeping the marker hidden.
    g.prefs().setInt("MissionTimeOkey", 0);
    g.prefs().setInt("MissionTime", 2); // only exactly 1 is an achieved goal
    g.frame();
    EXPECT_FALSE(g.shown("MissionNokta"));
}

TEST_F(MenuFrame, InternetIndicatorAndOnlineButtonFollowReachability) {
    // No frame is needed here: the started menu already shows green.
    EXPECT_EQ(g.networkDot->color, (engine::Color{0, 1, 0, 1}));
    EXPECT_TRUE(g.multiplayerButton->isInteractive());

    g.world.services().internetReachable = false;
    g.frame();
    EXPECT_EQ(g.networkDot->color, (engine::Color{1, 0, 0, 1}));
    // A click that returns false was not accepted, so this covers the behaviour and not just the
    // look of the button.
    EXPECT_FALSE(g.multiplayerButton->click());

    g.world.services().internetReachable = true;
    g.frame();
    EXPECT_TRUE(g.multiplayerButton->isInteractive());
}

TEST(OpenSceene, KnownNamesShowAPictureAndLoadOneSecondLater) {
    const std::pair<const char*, const char*> cases[] = {{"FreeCityMode1", "FreeCityMode1"}, {"FreeCityMode2", "FreeCityMode2"},
                                                         {"FreeCityMode3", "FreeCityMode3"}, {"LobbyScene", "LobbyScene"}};
    for (const auto& [argument, scene] : cases) {
        // Every name needs a new world, because a successful load leaves the garage scene.
        GarageWorld g;
        g.startMenu();
        g.ui->OpenSceene(argument);
        EXPECT_TRUE(g.shown("loadingpanel"));
        // The picture is looked up through splashindex, so the test does not depend on which one
        // was chosen.
        EXPECT_TRUE(g.shown(g.ui->splashscreen[size_t(g.ui->splashindex)]));
        // 0.96 s is just short of the one-second delay and 0.96 + 0.06 = 1.02 s just past it.
        g.run(0.96);
        EXPECT_EQ(g.world.sceneName(), "Garage_Scene") << argument;
        g.run(0.06);
        EXPECT_EQ(g.world.sceneName(), scene) << argument;
    }
}

TEST(OpenSceene, AnyOtherNameKeepsTheOverlayUpWithNothingPending) {
    // An empty name, a known name in the wrong case and an unlisted name: the match is exact.
    // Three seconds is well beyond the delay after which a known name would have loaded.
    for (const char* argument : {"", "freecitymode1", "MultiplayerMode"}) {
        GarageWorld g;
        g.startMenu();
        g.ui->OpenSceene(argument);
        g.run(3);
        EXPECT_EQ(g.world.sceneName(), "Garage_Scene") << argument;
        EXPECT_TRUE(g.shown("loadingpanel")) << argument;
    }
}

TEST(OpenSceene, DuringTheSplashTheNewPictureIsHiddenBeforeTheLoad) {
    GarageWorld g;
    g.nameProfile();
    g.startMenu();
    // At 3.5 s the splash has half a second left and the load is due at about 4.5 s. The check at
    // 4.1 s falls between the two, and the one at 4.6 s comes after the load.
    g.run(3.5);
    g.ui->OpenSceene("FreeCityMode1");
    const auto picture = g.ui->splashscreen[size_t(g.ui->splashindex)];
    g.run(0.6); // past the 4-second splash, before the load
    EXPECT_EQ(g.world.sceneName(), "Garage_Scene");
    EXPECT_FALSE(g.shown("loadingpanel"));
    EXPECT_FALSE(g.shown(picture));
    g.run(0.5);
    EXPECT_EQ(g.world.sceneName(), "FreeCityMode1");
}

TEST(MenuHandlers, OnlineLobbyOpensAtOnceAndPanelsFollowTheirButtons) {
    GarageWorld g;
    g.startMenu();
    // The argument chooses the direction: 0 opens the panel and 3 closes it.
    g.ui->OpenMissionPanel(0);
    EXPECT_TRUE(g.shown("MissionPanels"));
    g.ui->OpenMissionPanel(3);
    EXPECT_FALSE(g.shown("MissionPanels"));
    g.ui->OpenSettingsPanel();
    EXPECT_TRUE(g.shown("settingpanel"));
    g.ui->BackSettingsPanel();
    EXPECT_FALSE(g.shown("settingpanel"));
    g.ui->SiteOpenURL("https://example.org/carcity");
    EXPECT_EQ(g.world.services().openedUrls, (std::vector<std::string>{"https://example.org/carcity"}));

    // Unlike OpenSceene, this shows no overlay and waits no second; the scene changes on the next
    // frame.
    g.ui->OpenMulti();
    EXPECT_FALSE(g.shown("loadingpanel"));
    g.frame();
    EXPECT_EQ(g.world.sceneName(), "DemoKavrin-LobbyScene");
}

TEST(MenuHandlers, PlayPanelButtonRestsForSevenSeconds) {
    GarageWorld g;
    g.startMenu();
    g.ui->PlayPanelAnimation();
    EXPECT_TRUE(g.shown("PlayPanel"));
    EXPECT_FALSE(g.playButton->click());
    // 6.9 s and then 7.1 s, on either side of the seven-second rest. The panel closes and the
    // button wakes together.
    g.run(6.9);
    EXPECT_TRUE(g.shown("PlayPanel"));
    g.run(0.2);
    EXPECT_FALSE(g.shown("PlayPanel"));
    EXPECT_TRUE(g.playButton->isInteractive());
}

TEST(MenuHandlers, ClickSoundsOverlap) {
    GarageWorld g;
    g.startMenu();
    // Both clicks come without a frame between them, so the second must start its own voice and
    // not cut off the first.
    g.ui->ButtonClickAudios(1);
    g.ui->ButtonClickAudios(1);
    ASSERT_EQ(g.soundsPlayed(), 2u);
    EXPECT_EQ(g.buttonAudio->voices()[0].clip, g.clicks[1]);
    g.ui->ButtonClickAudios(5); // no such clip: logged, nothing plays
    EXPECT_EQ(g.soundsPlayed(), 2u);
    EXPECT_TRUE(g.world.log().contains("ButtonClickAudio has no entry 5"));
}

TEST(MenuMusic, OneCopySurvivesTheMenuAndNoneReachesTheCity) {
    GarageWorld g;
    g.startMenu();
    // The scene change takes effect on the next frame. Where a music copy also has to remove
    // itself, the test runs a second frame before counting.
    g.world.loadScene("LobbyScene");
    g.frame();
    EXPECT_EQ(g.world.findAllWithTag("MenuSesYeni").size(), 1u) << "kept through the lobby";
    g.world.loadScene("Garage_Scene");
    g.frame();
    g.frame();
    EXPECT_EQ(g.world.findAllWithTag("MenuSesYeni").size(), 1u) << "the returning menu's copy removes itself";
    g.world.loadScene("FreeCityMode3");
    g.frame();
    g.frame();
    EXPECT_TRUE(g.world.findAllWithTag("MenuSesYeni").empty());
}

TEST(SmallScripts, LobbySoundReloaderAndRewardText) {
    GarageWorld g;
    // Set before the controller exists, because its first frame reads the preference and pauses
    // all sound.
    g.prefs().setInt("AudioPosition", 1);
    g.world.loadSceneNow("LobbyScene");
    auto& lobby = g.world.createObject("LobbyAudio");
    auto& source = lobby.addComponent<engine::AudioSource>();
    auto& controller = lobby.addComponent<game::LobbyAudioController>();
    controller.LobbyAudio = &source;
    controller.ButtonClickAudios = g.clicks[0];
    g.frame();
    EXPECT_TRUE(g.world.services().soundPaused);
    // Cleared by hand so the button sound is tried with sound running.
    g.world.services().soundPaused = false;
    controller.ButtonSesAc();
    EXPECT_EQ(source.voices().size(), 1u);

    auto& reward = g.world.createObject("Reward").addComponent<game::Canvas_Money_Gold_Text>();
    reward.destroytiming = 1.5f;
    // Held weakly: once removed, the world frees the text at the end of the frame.
    const std::weak_ptr<engine::Component> held = reward.sharedSelf();
    // 1.4 s and then 1.6 s, around the 1.5 s lifetime. The plain reference is not used after the
    // second run, as the object may be gone by then.
    g.run(1.4);
    EXPECT_FALSE(reward.removed());
    g.run(0.2);
    // Either state counts as success: already freed, or marked as removed and still held
    // elsewhere.
    EXPECT_TRUE(held.expired() || held.lock()->removed());

    auto& reloader = g.world.createObject("Reloader").addComponent<game::OtherSceneManagerr>();
    // The name passed in is ignored and the current scene is loaded again. The hand-made
    // LobbyAudio object disappearing tells a real reload from no load at all.
    reloader.loadscenee("FreeCityMode1");
    g.frame();
    EXPECT_EQ(g.world.sceneName(), "LobbyScene");
    EXPECT_EQ(g.world.find("LobbyAudio"), nullptr) << "the scene started again";
}

} // namespace
