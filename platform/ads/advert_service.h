#pragma once
// The advert service, one per World (advertsOf(world)). It runs on its own, with no outside
// traffic: a banner that is shown or hidden at a position and size, an interstitial, and a
// rewarded video that plays for a set number of game seconds and completes by itself unless
// the player closes it first.
//
// A rewarded video's completion handler is called exactly once per request, with true only when
// the video was watched to its end. It is always called from the frame loop (the service's
// player object updates it), never from inside the call that asked for the video or ended it,
// so a handler may safely ask for the next video.
#include "platform/engine/world.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace ads {

enum class BannerPosition { Top, Bottom };

struct BannerSize {
    int width = 0, height = 0; // pixels
    friend bool operator==(const BannerSize&, const BannerSize&) = default;
};

struct BannerState {
    bool shown = false;
    BannerPosition position = BannerPosition::Top;
    BannerSize size;
};

enum class Showing { None, Interstitial, RewardedVideo };

struct AdvertSettings {
    double rewardedVideoSeconds = 15; // game seconds a rewarded video plays
    double interstitialSeconds = 5;   // game seconds before an interstitial closes by itself
};

using VideoFinished = std::function<void(bool completed)>;

class AdvertService {
public:
    // Starts the service for this world: creates its player object (kept across scene loads).
    // Calling it again, as every scene start does, changes nothing.
    void initialize();
    bool initialized() const { return initialized_; }
    AdvertSettings& settings() { return settings_; }

    // The anchored adaptive size for the current screen: full width, a height of an eighth of
    // the screen's shorter side, between 50 and 90 pixels.
    BannerSize adaptiveBannerSize() const;
    void showBanner(BannerPosition position, BannerSize size);
    void hideBanner();
    const BannerState& banner() const { return banner_; }

    // Shows an interstitial; ignored (and logged) while another advert is on screen.
    void showInterstitial();
    // Shows a rewarded video. While another advert is on screen, or before initialize(), the
    // request fails: the handler gets false on the next frame.
    void showRewardedVideo(VideoFinished onFinished);

    // What the player does on the advert on screen. completeVideo() ends a rewarded video as
    // watched to its end; closeAdvert() closes any advert, a video then counts as not watched.
    // Both return false when there is nothing of the kind on screen.
    bool completeVideo();
    bool closeAdvert();

    Showing showing() const { return showing_; }
    // Which creative (advert_creative.h) the advert on screen shows, and the banner's: each new
    // advert shows the next one.
    int creativeOnScreen() const { return creativeOnScreen_; }
    int bannerCreative() const { return bannerCreative_; }
    // Game seconds until the advert on screen ends by itself; 0 when none is.
    double secondsLeft() const;
    // Handlers whose result waits for the next frame.
    size_t pendingResults() const { return results_.size(); }

    // Called once a frame by the player object: ends adverts whose time is up and delivers the
    // results that are due.
    void update();

    // The world this service belongs to; set by advertsOf().
    void attach(engine::World& world) { world_ = &world; }

private:
    void finishVideo(bool completed);
    void ensurePlayer();
    double now() const;

    engine::World* world_ = nullptr;
    AdvertSettings settings_;
    bool initialized_ = false;
    BannerState banner_;
    Showing showing_ = Showing::None;
    double endsAt_ = 0;
    int advertsShown_ = 0;
    int creativeOnScreen_ = 0, bannerCreative_ = 0;
    VideoFinished current_;
    struct Result {
        VideoFinished handler;
        bool completed;
    };
    std::vector<Result> results_;
};

// The world's advert service.
AdvertService& advertsOf(engine::World& world);

std::string_view showingName(Showing s);        // "none", "interstitial", "rewarded"
std::string_view positionName(BannerPosition p); // "top", "bottom"

} // namespace ads
