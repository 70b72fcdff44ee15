/*
 * Simulates an advert network with a clock instead of real media. One full-screen advert can run
 * at a time, ended by its time or by a call, while the banner is tracked separately. Results of
 * rewarded videos are queued and handed out from update(), which a component on a persistent
 * object calls every frame. Handlers therefore never run inside the request that names them.
 */
#include "platform/ads/advert_service.h"

#include "platform/engine/reflect.h"

#include <algorithm>
#include <cmath>

namespace ads {

namespace {

// Stands for the advert on screen: it keeps the service's clock running from the frame loop.
class AdvertPlayer : public engine::Component {
public:
    void onUpdate() override { advertsOf(world()).update(); }
};

constexpr const char* kPlayerObjectName = "AdvertService";

} // namespace

AdvertService& advertsOf(engine::World& world) {
    AdvertService& s = world.service<AdvertService>();
    // Attached on every access, because the service's methods reach the clock, log and objects
    // through this pointer.
    s.attach(world);
    return s;
}

std::string_view showingName(Showing s) {
    switch (s) {
    case Showing::Interstitial: return "interstitial";
    case Showing::RewardedVideo: return "rewarded";
    case Showing::None: break;
    }
    return "none";
}

std::string_view positionName(BannerPosition p) { return p == BannerPosition::Top ? "top" : "bottom"; }

double AdvertService::now() const { return world_->time().time(); }

// Does nothing more once a live player exists, so it can be called before any request. The object
// is kept across loads so that a scene change does not stop the clock or lose a pending result.
void AdvertService::ensurePlayer() {
    engine::TypeRegistry& registry = world_->registry();
    if (!registry.find(typeid(AdvertPlayer))) engine::registerType<AdvertPlayer>(registry, "AdvertPlayer");
    for (auto& o : world_->objects())
        if (!o->removed() && o->getComponent<AdvertPlayer>()) return;
    engine::SceneObject& player = world_->createObject(kPlayerObjectName);
    player.addComponent<AdvertPlayer>();
    world_->keepAcrossLoads(player);
}

void AdvertService::initialize() {
    ensurePlayer();
    initialized_ = true;
}

BannerSize AdvertService::adaptiveBannerSize() const {
    const engine::Services& s = world_->services();
    const int shorter = std::min(s.screenWidth, s.screenHeight);
    // An eighth of the shorter side, held between 50 and 90: 360 gives 45 and becomes 50, 1080
    // gives 135 and becomes 90.
    return {s.screenWidth, std::clamp(shorter / 8, 50, 90)};
}

void AdvertService::showBanner(BannerPosition position, BannerSize size) {
    // A banner already on screen keeps its creative when it is moved or resized; one shown after
    // hiding takes the next number.
    if (!banner_.shown) bannerCreative_ = advertsShown_++;
    banner_ = {true, position, size};
}

void AdvertService::hideBanner() { banner_.shown = false; }

void AdvertService::showInterstitial() {
    if (!initialized_ || showing_ != Showing::None) {
        world_->log().write(std::string("Interstitial not shown: ") +
                            (initialized_ ? "an advert is already on screen" : "the advert service is not initialised"));
        return;
    }
    showing_ = Showing::Interstitial;
    endsAt_ = now() + settings_.interstitialSeconds;
    creativeOnScreen_ = advertsShown_++;
}

void AdvertService::showRewardedVideo(VideoFinished onFinished) {
    ensurePlayer(); // a failed request is still answered from the frame loop
    if (!initialized_ || showing_ != Showing::None) {
        // A refused request is answered with false through the queue, like any other result.
        results_.push_back({std::move(onFinished), false});
        return;
    }
    showing_ = Showing::RewardedVideo;
    endsAt_ = now() + settings_.rewardedVideoSeconds;
    creativeOnScreen_ = advertsShown_++;
    current_ = std::move(onFinished);
}

void AdvertService::finishVideo(bool completed) {
    results_.push_back({std::move(current_), completed});
    // Cleared explicitly, since a moved-from callable need not be empty.
    current_ = nullptr;
    showing_ = Showing::None;
}

bool AdvertService::completeVideo() {
    if (showing_ != Showing::RewardedVideo) return false;
    finishVideo(true);
    return true;
}

// Closing a rewarded video early counts as not completed, so its handler gets false.
bool AdvertService::closeAdvert() {
    if (showing_ == Showing::None) return false;
    if (showing_ == Showing::RewardedVideo) finishVideo(false);
    else showing_ = Showing::None;
    return true;
}

double AdvertService::secondsLeft() const { return showing_ == Showing::None ? 0 : std::max(0.0, endsAt_ - now()); }

void AdvertService::update() {
    // The small tolerance ends the advert on the intended frame even if rounding leaves the clock
    // a hair short. Finishing before the queue is read lets the handler run in this same frame.
    if (showing_ != Showing::None && now() >= endsAt_ - 1e-9) {
        if (showing_ == Showing::RewardedVideo) finishVideo(true);
        else showing_ = Showing::None;
    }
    if (results_.empty()) return;
    // Handlers may ask for the next video; its result waits for the next frame.
    std::vector<Result> due;
    // Swapping leaves the member empty, so results added by a handler do not disturb the loop.
    due.swap(results_);
    for (Result& r : due) {
        if (!r.handler) continue;
        // One failing handler must not cost the others their only call.
        try {
            r.handler(r.completed);
        } catch (const std::exception& e) {
            world_->log().write(std::string("Exception in a rewarded video handler: ") + e.what());
        }
    }
}

} // namespace ads
