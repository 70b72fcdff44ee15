#pragma once
// Daily_Reward: pays the reward of the calendar day the player claims, gold on days 3, 5, 7, 9
// and 11 and money on the other days of the twelve.
#include "platform/engine/engine.h"
#include "platform/render/audio_source.h"

#include <memory>

namespace game {

class Daily_Reward : public engine::Component {
public:
    engine::Ref<engine::AudioSource> DailyRewordAudio;
    std::shared_ptr<engine::AudioClip> DailyAudioClip;

    void onStart() override;
    void onDestroy() override;

    void ShowCalendar();
    void CalendarButtonClicked(int daynumber, int rewordValue, std::shared_ptr<engine::Sprite> rewordSprite);

    static void bind(engine::TypeBuilder<Daily_Reward>& t);

private:
    int listener_ = 0; // the calendar listener of this scene's visit
};

} // namespace game
