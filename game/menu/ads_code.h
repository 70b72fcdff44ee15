#pragma once
// AdsCode: starts the advert service with its scene, puts a banner at the top 3 seconds later,
// and pays money or gold for rewarded videos watched to their end. Which buttons pause the
// sound (CloseAudio) before an advert is up to the scene; every video handler resumes it.
#include "platform/engine/engine.h"

#include <string_view>

namespace game {

class AdsCode : public engine::Component {
public:
    int count = 500;           // money, ShowRewardedVideo
    int count2 = 5;            // gold, ShowRewardedVideo2
    int reward500money = 500;  // money, ShowRewardedVideo500Money
    int reward750money = 750;  // money, ShowRewardedVideo750Money
    int reward1000money = 1000; // money, ShowRewardedVideo1000Money
    int restart = 0;           // kept for the scenes that set it

    void onStart() override;
    void onDestroy() override;

    void Reklam();
    void OpenAudio();
    void CloseAudio();
    void InterstitialButtonPressed();

    void ShowRewardedVideo();
    void ShowRewardedVideo2();
    void ShowRewardedVideo500Money();
    void ShowRewardedVideo750Money();
    void ShowRewardedVideo1000Money();

    void VideoComplete(bool completed);
    void VideoComplete2(bool completed);
    void VideoComplete3(bool completed);
    void VideoComplete5(bool completed);
    void VideoComplete4(bool completed);

    static void bind(engine::TypeBuilder<AdsCode>& t);

private:
    void requestVideo(void (AdsCode::*handler)(bool));
    void pay(bool completed, std::string_view key, int amount);
};

} // namespace game
