#pragma once
// AvatarUI: the profile panel where the player picks an avatar picture for 25 gold. The chosen
// index ("SelectedAvatar") also picks the badge on the garage car and, online, on the player's car.
#include "platform/engine/engine.h"
#include "platform/render/audio_source.h"
#include "platform/render/sprite_set.h"
#include "platform/ui/ui.h"

#include <memory>
#include <vector>

namespace game {

inline constexpr int kAvatarPrice = 25;

class AvatarUI : public engine::Component {
public:
    engine::Ref<engine::SceneObject> ProfileUI;
    engine::Ref<engine::Image> ProfileImage;
    std::vector<engine::Ref<engine::Text>> ProfilePriceText; // one per avatar
    std::vector<std::shared_ptr<engine::Sprite>> AvatarImages; // one per avatar
    engine::Ref<engine::TextMesh3D> TextMeshAvatar;
    std::vector<std::shared_ptr<engine::SpriteSet>> AvatarSprite; // one per avatar, same order
    engine::Ref<engine::AudioSource> BuySoundSource;
    std::shared_ptr<engine::AudioClip> BuySound;
    std::shared_ptr<engine::AudioClip> ButtonSound;

    void onStart() override;

    void OpenProfile();
    void CloseProfile();
    void SelectAvatar(int avatarindex);
    void CheckAvatar();

    static void bind(engine::TypeBuilder<AvatarUI>& t);
};

} // namespace game
