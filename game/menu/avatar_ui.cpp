/*
 * Sells avatar pictures for gold and shows the chosen one. The stored selectedAvatar index is the
 * single source for the display: SelectAvatar writes it, and CheckAvatar reads it back to refresh
 * the price labels, profile picture and badge. Start, opening the panel and a purchase all go
 * through that same refresh.
 */
#include "game/menu/avatar_ui.h"

#include "game/profile/profile_keys.h"

#include <string>

namespace game {

namespace {
// Each list is tested by its own size, since the scene may fill them to different lengths; an
// empty list accepts no index.
template <class T> bool inRange(const std::vector<T>& items, int index) {
    return index >= 0 && size_t(index) < items.size();
}
} // namespace

void AvatarUI::onStart() { CheckAvatar(); }

void AvatarUI::OpenProfile() {
    if (ProfileUI) ProfileUI->setActive(true);
    CheckAvatar();
}

void AvatarUI::CloseProfile() {
    // One audio source plays both the button and the purchase sound.
    if (BuySoundSource) BuySoundSource->playOneShot(ButtonSound);
    if (ProfileUI) ProfileUI->setActive(false);
}

void AvatarUI::SelectAvatar(int avatarindex) {
    auto& prefs = world().prefs();
    // Exactly 25 gold is enough and leaves 0; with 24 the panel closes and nothing is stored.
    if (prefs.getInt(keys::gold) < kAvatarPrice) {
        if (ProfileUI) ProfileUI->setActive(false);
        return;
    }
    // A button bound to an avatar the panel does not have would sell a picture nobody can see.
    if (!inRange(AvatarImages, avatarindex)) {
        world().log().write("AvatarUI.SelectAvatar: there is no avatar " + std::to_string(avatarindex) + " (the panel has " +
                            std::to_string(AvatarImages.size()) + "); nothing bought");
        return;
    }
    // Gold is taken only after both checks have passed, so a refused choice costs nothing.
    prefs.setInt(keys::gold, prefs.getInt(keys::gold) - kAvatarPrice);
    prefs.setInt(keys::selectedAvatar, avatarindex);
    if (BuySoundSource) BuySoundSource->playOneShot(BuySound);
    // Has to follow the write of selectedAvatar, or the refresh would show the previous choice.
    CheckAvatar();
}

void AvatarUI::CheckAvatar() {
    const int selected = world().prefs().getInt(keys::selectedAvatar);
    for (auto& label : ProfilePriceText)
        if (label) label->text = std::to_string(kAvatarPrice);
    // A stored index the scene has no picture for shows nothing new rather than failing.
    const size_t i = size_t(selected);
    // Runs after every label was set to the full price, so the previous choice loses its "0": four
    // labels with index 2 read 25, 25, 0, 25. A negative index turns into a huge i, but inRange
    // fails first and i is not used.
    if (inRange(ProfilePriceText, selected) && ProfilePriceText[i]) ProfilePriceText[i]->text = "0";
    if (inRange(AvatarImages, selected) && ProfileImage) ProfileImage->sprite = AvatarImages[i];
    if (inRange(AvatarSprite, selected) && TextMeshAvatar) TextMeshAvatar->spriteAsset = AvatarSprite[i];
}

void AvatarUI::bind(engine::TypeBuilder<AvatarUI>& t) {
    t.field("ProfileUI", &AvatarUI::ProfileUI)
        .field("ProfileImage", &AvatarUI::ProfileImage)
        .field("ProfilePriceText", &AvatarUI::ProfilePriceText)
        .field("AvatarImages", &AvatarUI::AvatarImages)
        .field("TextMeshAvatar", &AvatarUI::TextMeshAvatar)
        .field("AvatarSprite", &AvatarUI::AvatarSprite)
        .field("BuySoundSource", &AvatarUI::BuySoundSource)
        .field("BuySound", &AvatarUI::BuySound)
        .field("ButtonSound", &AvatarUI::ButtonSound)
        .method("OpenProfile", &AvatarUI::OpenProfile)
        .method("CloseProfile", &AvatarUI::CloseProfile)
        .method("SelectAvatar", &AvatarUI::SelectAvatar)
        .method("CheckAvatar", &AvatarUI::CheckAvatar);
}

} // namespace game
