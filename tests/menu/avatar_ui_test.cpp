// AvatarUI: the profile panel's prices, the picture and badge of the selected avatar, and
// purchases at 25 gold.
#include "game/menu/avatar_ui.h"
#include "tests/menu/menu_world.h"

namespace menu_testing {
namespace {

// Prices, pictures and badges are all filled to this length, so valid avatars are 0 to 5.
constexpr int kAvatars = 6;

struct Avatars : MenuWorld {
    game::AvatarUI* ui = nullptr;
    engine::SceneObject* panel = nullptr;
    engine::AudioSource* audio = nullptr;

    // Stores the preferences before loading the scene, because the script shows the selected
    // avatar without a further call. Setting them afterwards would leave the panel showing the old
    // choice.
    void open(int gold, int selected = 0) {
        world.prefs().setInt(keys::gold, gold);
        world.prefs().setInt(keys::selectedAvatar, selected);
        loadGarage([this](engine::World& w) {
            panel = &w.createObject("ProfilePanel");
            // Starts hidden, so a test can tell that OpenProfile is what shows it.
            panel->setActive(false);
            auto& host = w.createObject("Profile");
            ui = &host.addComponent<game::AvatarUI>();
            audio = &host.addComponent<engine::AudioSource>();
            ui->ProfileUI = panel;
            ui->ProfileImage = &w.createObject("ProfileImage", panel).addComponent<engine::Image>();
            ui->TextMeshAvatar = &w.createObject("Badge").addComponent<engine::TextMesh3D>();
            ui->BuySoundSource = audio;
            ui->BuySound = w.assets().get<engine::AudioClip>("coin");
            ui->ButtonSound = w.assets().get<engine::AudioClip>("click");
            // The script looks up all three lists by avatar number, so entry i of each must belong
            // to the same avatar.
            for (int i = 0; i < kAvatars; ++i) {
                const std::string picture = "icon/avatar/" + std::to_string(i);
                ui->ProfilePriceText.push_back(&w.createObject("Price" + std::to_string(i), panel).addComponent<engine::Text>());
                ui->AvatarImages.push_back(w.assets().get<engine::Sprite>(picture));
                ui->AvatarSprite.push_back(w.assets().get<engine::SpriteSet>("sprites/" + picture));
            }
        });
    }
    std::vector<std::string> labels() const {
        std::vector<std::string> out;
        for (auto& t : ui->ProfilePriceText) out.push_back(t->text);
        return out;
    }
    // The selected avatar is priced 0 and the others 25: for avatar 3 the labels are 25, 25, 25,
    // 0, 25, 25. Picture and badge are compared by asset name.
    void expectShows(int avatar) {
        std::vector<std::string> expected(kAvatars, "25");
        expected[size_t(avatar)] = "0";
        EXPECT_EQ(labels(), expected);
        EXPECT_EQ(ui->ProfileImage->sprite->name(), "icon/avatar/" + std::to_string(avatar));
        EXPECT_EQ(ui->TextMeshAvatar->spriteAsset->name(), "sprites/icon/avatar/" + std::to_string(avatar));
    }
};

TEST_F(Avatars, FreshProfileShowsAvatarZeroAsOwned) {
    open(60);
    expectShows(0);
}

TEST_F(Avatars, PurchaseCostsTwentyFiveGoldEvenForTheSelectedAvatar) {
    // Enough for exactly two purchases: 50 to 25, then 25 to 0.
    open(50);
    ui->OpenProfile();
    EXPECT_TRUE(panel->activeSelf());
    ui->SelectAvatar(3);
    EXPECT_EQ(pref(keys::gold), 25);
    EXPECT_EQ(pref(keys::selectedAvatar), 3);
    expectShows(3);
    EXPECT_EQ(audio->voices().size(), 1u) << "the purchase sound";
    ui->SelectAvatar(3);
    EXPECT_EQ(pref(keys::gold), 0) << "exactly 25 is enough, and the owned one costs again";
    EXPECT_TRUE(panel->activeSelf());
}

TEST_F(Avatars, WithoutTwentyFiveGoldThePanelClosesAndNothingIsBought) {
    // One gold below the price. Avatar 2 is selected instead of the default 0, so a selection that
    // was reset would not pass as one left alone.
    open(24, 2);
    ui->OpenProfile();
    ui->SelectAvatar(4);
    EXPECT_FALSE(panel->activeSelf());
    EXPECT_EQ(pref(keys::gold), 24);
    EXPECT_EQ(pref(keys::selectedAvatar), 2);
    EXPECT_TRUE(audio->voices().empty());
}

TEST_F(Avatars, AvatarThePanelDoesNotHaveIsNotSold) {
    // Plenty of gold, so a refusal can only come from the avatar number.
    open(100);
    // Drops whatever loading logged, so the count below covers just the two refused calls.
    world.log().take();
    // The nearest numbers outside the valid range on either side.
    for (int index : {-1, kAvatars}) {
        ui->SelectAvatar(index);
        EXPECT_EQ(pref(keys::gold), 100);
        EXPECT_EQ(pref(keys::selectedAvatar), 0);
    }
    auto log = world.log().take();
    ASSERT_EQ(log.size(), 2u);
    // Entry 1 belongs to the second call, the one with number 6.
    EXPECT_EQ(log[1], "AvatarUI.SelectAvatar: there is no avatar 6 (the panel has 6); nothing bought");
}

TEST_F(Avatars, StoredAvatarOutsideThePanelShowsAllPricesAndKeepsThePicture) {
    // No list entry has number 40, so no label turns to 0. The builder gave the image no sprite,
    // so null means the script left it as it was.
    open(60, 40);
    EXPECT_EQ(labels(), std::vector<std::string>(kAvatars, "25"));
    EXPECT_EQ(ui->ProfileImage->sprite, nullptr);
}

TEST_F(Avatars, ClosingPlaysTheButtonSoundAndHidesThePanel) {
    open(60);
    ui->OpenProfile();
    ui->CloseProfile();
    EXPECT_FALSE(panel->activeSelf());
    // A single voice after both opening and closing shows that opening makes no sound.
    ASSERT_EQ(audio->voices().size(), 1u);
    EXPECT_EQ(audio->voices()[0].clip->name(), "click");
}

} // namespace
} // namespace menu_testing
