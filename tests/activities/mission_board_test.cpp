// The mission board and the play-time mission: what each slot shows, claims that pay once,
// and the 900 seconds that must be played in one visit of a scene.
#include "game/activities/activities_types.h"
#include "game/activities/mission_system.h"
#include "game/activities/mission_ui_scripts.h"
#include "game/activities/missions.h"
#include "platform/render/render.h"
#include "platform/ui/ui.h"
#include "tests/support/type_modules.h"

#include <gtest/gtest.h>

namespace {

using game::MissionUIScripts;
namespace keys = game::keys;

// There is no slot 9, so loops go over this list instead of counting from 1 to 10.
constexpr int kSlots[] = {1, 2, 3, 4, 5, 6, 7, 8, 10};

engine::WorldConfig config() {
    return testsupport::gameTypesConfig();
}

// Returns a pointer to member, so one loop can set and read nine separately named fields. Slot 10
// is reached through the default branch, which also means a number outside kSlots would quietly
// give Mission10image.
engine::Ref<engine::Image> MissionUIScripts::*imageField(int slot) {
    switch (slot) {
    case 1: return &MissionUIScripts::Mission1image;
    case 2: return &MissionUIScripts::Mission2image;
    case 3: return &MissionUIScripts::Mission3image;
    case 4: return &MissionUIScripts::Mission4image;
    case 5: return &MissionUIScripts::Mission5image;
    case 6: return &MissionUIScripts::Mission6image;
    case 7: return &MissionUIScripts::Mission7image;
    case 8: return &MissionUIScripts::Mission8image;
    default: return &MissionUIScripts::Mission10image;
    }
}

// The three sprites are told apart by name in the checks: "open" is what the scene puts on the
// pictures, while "accept" and "done" can only come from the board. board and audio stay null
// until build() has loaded the scene, so picture(), button() and claim() need build() first, or a
// test that sets board itself.
struct MissionBoard : ::testing::Test {
    engine::World world{config()};
    std::shared_ptr<engine::Sprite> open = std::make_shared<engine::Sprite>("open"),
                                    accept = std::make_shared<engine::Sprite>("accept"),
                                    done = std::make_shared<engine::Sprite>("done");
    MissionUIScripts* board = nullptr;
    engine::AudioSource* audio = nullptr;

    // The board as a menu scene has it: a button with a picture per slot, all switched off.
    void build() {
        // The builder runs when the scene is loaded and points board and audio at the new
        // components, so a repeated build() leaves no pointer to the earlier scene's objects.
        world.addSceneBuilder("Menu", [this](engine::World& w) {
            auto& o = w.createObject("MissionPanel");
            board = &o.addComponent<MissionUIScripts>();
            audio = &o.addComponent<engine::AudioSource>();
            board->AcceptSprite = accept;
            board->ComplatedSprite = done;
            board->MissionAudio = audio;
            board->AudioSourceClip = std::make_shared<engine::AudioClip>("reward");
            for (int slot : kSlots) {
                auto& b = w.createObject("Mission" + std::to_string(slot), &o);
                auto& image = b.addComponent<engine::Image>();
                image.sprite = open;
                // Starting switched off means that a button found interactable later was switched
                // on by the board.
                b.addComponent<engine::Button>().interactable = false;
                // The member access binds tighter than the assignment, so this fills the field
                // that imageField picked for the slot.
                board->*imageField(slot) = &image;
            }
        });
        world.loadSceneNow("Menu");
        world.frame(0.02);
    }
    engine::Image& picture(int slot) { return *(board->*imageField(slot)); }
    engine::Button& button(int slot) { return *picture(slot).getComponent<engine::Button>(); }
    // Writes the two stored flags that the board reads: goal for achieved, reward for already
    // paid. The mission lookup is dereferenced unchecked, so the slot must be one from kSlots.
    void setFlags(int slot, int goal, int reward) {
        const game::Mission& m = *game::missionOfSlot(slot);
        world.prefs().setInt(m.flags.goal, goal);
        world.prefs().setInt(m.flags.reward, reward);
    }
    // Calls the board's method by its registered name, for example "Mission4" for slot 4, without
    // going through the button. A claim therefore runs whatever the button's interactable state
    // is, and the payment rules are tested on their own.
    void claim(int slot) {
        const engine::MethodInfo* m = board->type().method("Mission" + std::to_string(slot));
        // A failed assertion leaves claim() but not the calling test, which carries on with its
        // own checks.
        ASSERT_NE(m, nullptr);
        // The call passes no arguments, so there are no references to look up and both answers can
        // be null.
        struct NoRefs : engine::RefResolver {
            std::shared_ptr<engine::SceneObject> object(const engine::Json&) const override { return nullptr; }
            std::shared_ptr<engine::Asset> asset(std::type_index, const engine::Json&) const override { return nullptr; }
        };
        m->invoke(*board, {}, NoRefs{});
    }
};

TEST_F(MissionBoard, EachSlotShowsOpenReadyOrDoneOnStart) {
    // Goal decides first: 0 shows "open" even with reward 1. With a goal reached, only reward 1
    // gives "done"; {1, 2} is still shown as "accept", since 2 does not count as paid.
    struct Case { int goal, reward; bool interactable; const char* sprite; };
    // Done leaves the button as the scene has it (off here); 2 is achieved all the same.
    const Case cases[] = {{0, 0, false, "open"}, {0, 1, false, "open"}, {1, 0, true, "accept"},
                          {2, 0, true, "accept"}, {1, 1, false, "done"}, {1, 2, true, "accept"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "goal " << c.goal << ", reward " << c.reward);
        // The flags are stored before the scene is built, so the board meets them when it starts.
        for (int slot : kSlots) setFlags(slot, c.goal, c.reward);
        // Rebuilding for each case brings back the "open" pictures and the switched-off buttons.
        // Without it, a case that expects an untouched button would see what the case before it
        // left.
        build();
        for (int slot : kSlots) {
            SCOPED_TRACE(slot);
            EXPECT_EQ(board->MissionBtn1.get(), &button(1)) << "buttons are taken from the pictures' objects";
            EXPECT_EQ(button(slot).interactable, c.interactable);
            EXPECT_EQ(picture(slot).sprite->name(), c.sprite);
        }
    }
}

TEST_F(MissionBoard, EverySlotFollowsItsFlagsWhileTheBoardIsShown) {
    // The time mission is reached in the menu's own scene, after the board has started.
    build();
    for (int slot : kSlots) setFlags(slot, 1, 0);
    // The board was built with no flags set, so a change seen after this frame comes from its
    // running update and not from its start.
    world.frame(0.02);
    for (int slot : kSlots) {
        EXPECT_TRUE(button(slot).interactable) << slot;
        EXPECT_EQ(picture(slot).sprite->name(), "accept") << slot;
    }
}

TEST_F(MissionBoard, ClaimPaysTheSlotsRewardOnce) {
    struct Case { int slot; std::string_view currency; int reward; };
    const Case cases[] = {{1, keys::moneyDolar, 1000}, {2, keys::moneyDolar, 500}, {3, keys::moneyDolar, 500},
                          {4, keys::gold, 250},        {5, keys::gold, 100},       {6, keys::moneyDolar, 2500},
                          {7, keys::gold, 150},        {8, keys::gold, 10},        {10, keys::gold, 100}};
    for (int slot : kSlots) setFlags(slot, 1, 0);
    build();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slot);
        // Two different non-zero balances show that a reward is added, not written over, and that
        // it goes to the right currency. Slot 1 must end with 7 + 1000 = 1007 dollars and 3 gold;
        // slot 4 with 7 dollars and 3 + 250 = 253 gold.
        world.prefs().setInt(keys::moneyDolar, 7);
        world.prefs().setInt(keys::gold, 3);
        // The cases share one audio source, so sounds are counted against the number before this
        // claim.
        const size_t voices = audio->voices().size();
        claim(c.slot);
        claim(c.slot);
        EXPECT_EQ(world.prefs().getInt(c.currency), (c.currency == keys::gold ? 3 : 7) + c.reward);
        // The currency that the slot does not pay in must keep its starting balance.
        EXPECT_EQ(world.prefs().getInt(c.currency == keys::gold ? keys::moneyDolar : keys::gold), c.currency == keys::gold ? 7 : 3);
        EXPECT_EQ(world.prefs().getInt(game::missionOfSlot(c.slot)->flags.reward), 1);
        EXPECT_EQ(picture(c.slot).sprite->name(), "done");
        EXPECT_EQ(audio->voices().size(), voices + 1) << "one reward sound";
        EXPECT_TRUE(button(c.slot).interactable) << "stays pressable; a second press does nothing";
    }
}

TEST_F(MissionBoard, OpenOrOddlyAchievedMissionsPayNothing) {
    setFlags(1, 0, 0);
    setFlags(2, 2, 0); // shown as ready, but only exactly 1 pays
    build();
    world.prefs().setInt(keys::moneyDolar, 100);
    claim(1);
    claim(2);
    EXPECT_EQ(world.prefs().getInt(keys::moneyDolar), 100);
    EXPECT_EQ(world.prefs().getInt(keys::missionFuel.reward), 0);
    EXPECT_EQ(picture(2).sprite->name(), "accept");
    EXPECT_TRUE(audio->voices().empty());
}

// This board has no pictures, sprites, sound or audio source, so both its update and a claim have
// to cope with empty references.
TEST_F(MissionBoard, BoardWithoutPicturesDoesNothing) {
    world.addSceneBuilder("Bare", [](engine::World& w) { w.createObject("Board").addComponent<MissionUIScripts>(); });
    world.loadSceneNow("Bare");
    for (int slot : kSlots) setFlags(slot, 1, 0);
    // Frames run with the missions already achieved, which takes the update into the branch that
    // would change pictures and buttons.
    world.frames(2, 0.02);
    // build() was not used here, so the fixture's pointer has to be set before claim() can use it.
    board = world.findComponent<MissionUIScripts>();
    claim(4);
    EXPECT_EQ(world.prefs().getInt(keys::gold), 250) << "the reward is paid even where there is nothing to show";
    EXPECT_TRUE(world.log().take().empty()) << "no errors from missing pictures";
}

// The "Menu" scene holds no Mission_System, so time played there has nothing to count it.
struct PlayTime : ::testing::Test {
    engine::World world{config()};
    PlayTime() {
        world.addSceneBuilder("City", [](engine::World& w) { w.createObject("Missions").addComponent<game::Mission_System>(); });
        world.addSceneBuilder("Menu", [](engine::World& w) { w.createObject("Empty"); });
        world.loadSceneNow("City");
    }
    // Steps of a quarter second are exact in binary, so long sums do not drift and the limit can
    // be tested to the frame. play(899.75) makes 3599 frames and play(0.25) one more, which brings
    // the total to 900 s.
    void play(double seconds) { world.frames(int(seconds * 4 + 0.5), 0.25); }
};

TEST_F(PlayTime, NineHundredSecondsInOneVisitAchieveTheTimeMission) {
    play(899.75);
    EXPECT_EQ(world.prefs().getInt(keys::missionTime.goal), 0);
    play(0.25);
    EXPECT_EQ(world.prefs().getInt(keys::missionTime.goal), 1);
    // Taken at the moment of achievement and compared after 40 more frames, to show that the
    // countdown stands still.
    const float left = world.findComponent<game::Mission_System>()->countdownTo;
    play(10);
    EXPECT_EQ(world.findComponent<game::Mission_System>()->countdownTo, left) << "the count stops once achieved";
}

TEST_F(PlayTime, LeavingTheSceneStartsTheCountAgain) {
    play(14 * 60);
    world.loadSceneNow("Menu");
    play(60);
    // Loading the scene again builds a new Mission_System with a full countdown. After another 840
    // s it has 900 - 840 = 60 s left, though 1680 s have been played in the city altogether.
    world.loadSceneNow("City");
    play(14 * 60);
    EXPECT_EQ(world.prefs().getInt(keys::missionTime.goal), 0) << "28 minutes, but never 15 in one go";
    EXPECT_FLOAT_EQ(world.findComponent<game::Mission_System>()->countdownTo, 60);
    play(60);
    EXPECT_EQ(world.prefs().getInt(keys::missionTime.goal), 1);
}

} // namespace
