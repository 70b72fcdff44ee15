#pragma once
// MissionUIScripts: the mission board. One button per mission; its picture shows whether the
// mission is open, ready to claim or done, and pressing a ready mission's button pays its
// reward once. Goals can be reached while the board's scene runs (six cars, money, gold, and the
// play time of the time mission), so every slot follows its flags on every frame.
#include "platform/engine/engine.h"
#include "platform/render/audio_source.h"
#include "platform/ui/ui.h"

#include <memory>

namespace game {

class MissionUIScripts : public engine::Component {
public:
    engine::Ref<engine::Image> Mission1image, Mission2image, Mission3image, Mission4image, Mission5image,
        Mission6image, Mission7image, Mission8image, Mission10image;
    // Taken on start from the objects of the pictures above.
    engine::Ref<engine::Button> MissionBtn1, MissionBtn2, MissionBtn3, MissionBtn4, MissionBtn5, MissionBtn6,
        MissionBtn7, MissionBtn8, MissionBtn10;
    std::shared_ptr<engine::Sprite> AcceptSprite;
    std::shared_ptr<engine::Sprite> ComplatedSprite;
    engine::Ref<engine::AudioSource> MissionAudio;
    std::shared_ptr<engine::AudioClip> AudioSourceClip;

    void onStart() override;
    void onUpdate() override;

    void Mission1();
    void Mission2();
    void Mission3();
    void Mission4();
    void Mission5();
    void Mission6();
    void Mission7();
    void Mission8();
    void Mission10();

    static void bind(engine::TypeBuilder<MissionUIScripts>& t);

    // A board slot: its number and its picture and button fields.
    struct Slot;

private:
    void show(const Slot& slot);
    void claim(const Slot& slot);
};

} // namespace game
