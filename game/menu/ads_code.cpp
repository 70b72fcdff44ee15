/*
 * Connects the menu's advert buttons to the advert service and the player's balance. Each
 * ShowRewardedVideo method hands its own VideoComplete handler to requestVideo, which calls it
 * when the service answers. The handlers differ only in currency and amount and all end in pay,
 * which credits the balance and lifts the sound pause.
 */
#include "game/menu/ads_code.h"

#include "game/profile/balance.h"
#include "game/profile/profile_keys.h"
#include "platform/ads/advert_service.h"
#include "platform/engine/reflect.h"

namespace game {

void AdsCode::onStart() {
    ads::advertsOf(world()).initialize();
    // Called by name, so the string has to match the one bind registers for Reklam.
    invoke("Reklam", 3);
}

// The banner is the menu's: it would cover the city's HUD.
void AdsCode::onDestroy() { ads::advertsOf(world()).hideBanner(); }

void AdsCode::Reklam() {
    ads::AdvertService& adverts = ads::advertsOf(world());
    adverts.showBanner(ads::BannerPosition::Top, adverts.adaptiveBannerSize());
}

// The global pause only: the stored sound choice stays as the settings panel left it.
void AdsCode::OpenAudio() { world().services().soundPaused = false; }
void AdsCode::CloseAudio() { world().services().soundPaused = true; }

// No callback is passed, so nothing here lifts a pause set by CloseAudio beforehand; that takes a
// separate OpenAudio call.
void AdsCode::InterstitialButtonPressed() { ads::advertsOf(world()).showInterstitial(); }

void AdsCode::requestVideo(void (AdsCode::*handler)(bool)) {
    // The answer may come after this scene has gone; then there is nobody to pay.
    engine::Ref<AdsCode> self(this);
    // The callback holds a Ref rather than a bare this, which would dangle once the component is
    // destroyed. The handler is called for an unfinished video too, because pay must still bring
    // the sound back.
    ads::advertsOf(world()).showRewardedVideo([self, handler](bool completed) {
        if (AdsCode* ads = self.get()) (ads->*handler)(completed);
    });
}

void AdsCode::ShowRewardedVideo() { requestVideo(&AdsCode::VideoComplete); }
void AdsCode::ShowRewardedVideo2() { requestVideo(&AdsCode::VideoComplete2); }
void AdsCode::ShowRewardedVideo500Money() { requestVideo(&AdsCode::VideoComplete3); }
// The handler numbers do not follow the amounts: VideoComplete5 pays the 750 reward and
// VideoComplete4 the 1000 one.
void AdsCode::ShowRewardedVideo750Money() { requestVideo(&AdsCode::VideoComplete5); }
void AdsCode::ShowRewardedVideo1000Money() { requestVideo(&AdsCode::VideoComplete4); }

// Adds the amount to the balance stored under key, only for a completed video; the sound step runs
// either way. A stored audioPosition of 0 counts as sound on.
void AdsCode::pay(bool completed, std::string_view key, int amount) {
    auto& prefs = world().prefs();
    if (completed) profile::addToBalance(prefs, key, amount);
    // Sound comes back after the advert only if the player has not switched it off.
    if (prefs.getInt(keys::audioPosition) == 0) OpenAudio();
}

// The amount is read when the answer arrives, not when the button was pressed.
void AdsCode::VideoComplete(bool completed) { pay(completed, keys::moneyDolar, count); }
// The one handler that pays into gold; the others pay into moneyDolar.
void AdsCode::VideoComplete2(bool completed) { pay(completed, keys::gold, count2); }
void AdsCode::VideoComplete3(bool completed) { pay(completed, keys::moneyDolar, reward500money); }
void AdsCode::VideoComplete5(bool completed) { pay(completed, keys::moneyDolar, reward750money); }
void AdsCode::VideoComplete4(bool completed) { pay(completed, keys::moneyDolar, reward1000money); }

void AdsCode::bind(engine::TypeBuilder<AdsCode>& t) {
    t.field("count", &AdsCode::count)
        .field("count2", &AdsCode::count2)
        .field("reward500money", &AdsCode::reward500money)
        .field("reward750money", &AdsCode::reward750money)
        .field("reward1000money", &AdsCode::reward1000money)
        .field("restart", &AdsCode::restart)
        .method("Reklam", &AdsCode::Reklam)
        .method("OpenAudio", &AdsCode::OpenAudio)
        .method("CloseAudio", &AdsCode::CloseAudio)
        .method("InterstitialButtonPressed", &AdsCode::InterstitialButtonPressed)
        .method("ShowRewardedVideo", &AdsCode::ShowRewardedVideo)
        .method("ShowRewardedVideo2", &AdsCode::ShowRewardedVideo2)
        .method("ShowRewardedVideo500Money", &AdsCode::ShowRewardedVideo500Money)
        .method("ShowRewardedVideo750Money", &AdsCode::ShowRewardedVideo750Money)
        .method("ShowRewardedVideo1000Money", &AdsCode::ShowRewardedVideo1000Money)
        .method("VideoComplete", &AdsCode::VideoComplete)
        .method("VideoComplete2", &AdsCode::VideoComplete2)
        .method("VideoComplete3", &AdsCode::VideoComplete3)
        .method("VideoComplete5", &AdsCode::VideoComplete5)
        .method("VideoComplete4", &AdsCode::VideoComplete4);
}

} // namespace game
