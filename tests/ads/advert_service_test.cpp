// The advert service on its own: videos that end by themselves or early, exactly one answer per
// request delivered from the frame loop, failed requests, the banner and the driver's commands.
#include "platform/ads/advert_service.h"
#include "platform/driver/driver.h"
#include "platform/engine/reflect.h"

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>
#include <functional>

namespace {

// The tests step the world in tenths of a second, so the playing times below come out as whole
// numbers of frames.
constexpr double kFrame = 0.1;

// `world` must stay declared ahead of `adverts`, because members are initialised in declaration
// order and the service is obtained from that world.
struct AdvertTest : ::testing::Test {
    engine::World world;
    ads::AdvertService& adverts = ads::advertsOf(world);
    std::vector<bool> answers; // every handler call, in order

    // Short playing times keep the tests small: a rewarded video lasts 20 frames and an
    // interstitial 10.
    AdvertTest() {
        adverts.initialize();
        adverts.settings().rewardedVideoSeconds = 2;
        adverts.settings().interstitialSeconds = 1;
    }
    // The handler captures the fixture by pointer, so it may be called only while the fixture
    // lives. It appends instead of overwriting, so a second answer to one request would show up as
    // an extra entry.
    ads::VideoFinished recorder() {
        return [this](bool completed) { answers.push_back(completed); };
    }
    // The added 0.5 rounds to the nearest frame. The cast alone cuts off the fraction, so a
    // quotient such as 1.9 / 0.1 landing a hair below 19 would run one frame too few.
    void seconds(double s) { world.frames(int(s / kFrame + 0.5), kFrame); }
};

// After 19 of the 20 frames there is no answer yet, and the twentieth brings it. The 50 frames
// that follow would expose a repeated one.
TEST_F(AdvertTest, VideoWatchedToItsEndAnswersTrueOnceAfterItsPlayingTime) {
    adverts.showRewardedVideo(recorder());
    EXPECT_EQ(adverts.showing(), ads::Showing::RewardedVideo);
    seconds(1.9);
    EXPECT_TRUE(answers.empty()) << "still playing";
    EXPECT_NEAR(adverts.secondsLeft(), 0.1, 1e-6);
    seconds(0.1);
    EXPECT_EQ(answers, std::vector<bool>{true});
    EXPECT_EQ(adverts.showing(), ads::Showing::None);
    seconds(5);
    EXPECT_EQ(answers, std::vector<bool>{true}) << "one answer per request";
}

TEST_F(AdvertTest, PlayerEndingTheVideoIsAnsweredOnTheNextFrameNotInsideTheCall) {
    struct Case {
        const char* name;
        // A pointer to the member function lets the same checks run for both ways of ending a
        // video.
        bool (ads::AdvertService::*end)();
        bool completed;
    };
    for (const Case& c : {Case{"complete", &ads::AdvertService::completeVideo, true},
                          Case{"close", &ads::AdvertService::closeAdvert, false}}) {
        SCOPED_TRACE(c.name);
        // Both cases share the fixture, so the first one's answer has to be cleared before the
        // second is counted.
        answers.clear();
        adverts.showRewardedVideo(recorder());
        seconds(0.5);
        EXPECT_TRUE(std::invoke(c.end, adverts));
        EXPECT_TRUE(answers.empty()) << "never re-entrantly from the call that ended it";
        EXPECT_EQ(adverts.pendingResults(), 1u);
        world.frame(kFrame);
        EXPECT_EQ(answers, std::vector<bool>{c.completed});
        // Only 1.5 s of the video were left when it was ended, so 3 s go well past the moment it
        // would have finished by itself.
        seconds(3);
        EXPECT_EQ(answers.size(), 1u) << "the video's own end does not answer again";
        // With nothing on screen, both ways of ending an advert return false.
        EXPECT_FALSE(adverts.completeVideo());
        EXPECT_FALSE(adverts.closeAdvert());
    }
}

TEST_F(AdvertTest, RequestsThatCannotBeShownFailOnTheNextFrame) {
    engine::World fresh;
    ads::AdvertService& uninitialised = ads::advertsOf(fresh);
    // This starts as true so that a false afterwards proves the handler was really called, and
    // called with a failure.
    bool early = true;
    uninitialised.showRewardedVideo([&](bool completed) { early = completed; });
    fresh.frame(kFrame);
    EXPECT_FALSE(early) << "before initialize()";

    std::vector<bool> second;
    adverts.showRewardedVideo(recorder());
    adverts.showRewardedVideo([&](bool completed) { second.push_back(completed); });
    EXPECT_TRUE(second.empty());
    world.frame(kFrame);
    EXPECT_EQ(second, std::vector<bool>{false}) << "a video is already on screen";
    EXPECT_EQ(adverts.showing(), ads::Showing::RewardedVideo) << "the first one plays on";
    adverts.completeVideo();
    world.frame(kFrame);
    EXPECT_EQ(answers, std::vector<bool>{true});

    adverts.showInterstitial();
    // The refusal from the first half is cleared, so the single false expected below can only come
    // from the interstitial case.
    second.clear();
    adverts.showRewardedVideo([&](bool completed) { second.push_back(completed); });
    world.frame(kFrame);
    EXPECT_EQ(second, std::vector<bool>{false}) << "an interstitial is on screen";
}

// The refused request has its result at once, while the playing video gets one only from
// completeVideo(), so false is delivered before true. The first handler then starts a new video
// and throws. The exception ends up in the log instead of leaving the frame, and the new video
// still plays its 2 s and gives the third answer.
TEST_F(AdvertTest, HandlerMayAskForTheNextVideoAndAFailingHandlerCostsNoOtherItsAnswer) {
    adverts.showRewardedVideo([&](bool) {
        answers.push_back(true);
        adverts.showRewardedVideo(recorder());
        throw std::runtime_error("boom");
    });
    adverts.showRewardedVideo(recorder()); // fails: the first is on screen
    adverts.completeVideo();
    world.frame(kFrame);
    EXPECT_EQ(answers, (std::vector<bool>{false, true})) << "both answered, in the order their results were known";
    EXPECT_EQ(adverts.showing(), ads::Showing::RewardedVideo) << "the video asked for inside the handler plays";
    seconds(2);
    EXPECT_EQ(answers, (std::vector<bool>{false, true, true}));
    auto log = world.log().take();
    EXPECT_NE(std::find_if(log.begin(), log.end(), [](auto& l) { return l.find("boom") != std::string::npos; }), log.end());
}

TEST_F(AdvertTest, VideoOutlivesASceneLoadAndStillAnswersOnce) {
    world.addSceneBuilder("Next", [](engine::World& w) { w.createObject("Ground"); });
    adverts.showRewardedVideo(recorder());
    world.loadSceneNow("Next");
    seconds(2);
    EXPECT_EQ(answers, std::vector<bool>{true});
    // Initialising again must reuse the existing player. The count below skips objects marked as
    // removed, since those can still be in the world's list.
    adverts.initialize(); // the next scene's start
    size_t players = 0;
    for (auto& o : world.objects()) players += !o->removed() && o->name() == "AdvertService";
    EXPECT_EQ(players, 1u);
}

TEST_F(AdvertTest, InterstitialClosesByItselfOrWhenClosed) {
    adverts.showInterstitial();
    EXPECT_EQ(adverts.showing(), ads::Showing::Interstitial);
    EXPECT_FALSE(adverts.completeVideo()) << "an interstitial is not a video";
    seconds(1);
    EXPECT_EQ(adverts.showing(), ads::Showing::None);
    adverts.showInterstitial();
    EXPECT_TRUE(adverts.closeAdvert());
    EXPECT_EQ(adverts.showing(), ads::Showing::None);
}

// The width is the screen's own, and the expected heights fit an eighth of the screen height kept
// between 50 and 90. A height of 560 gives 70 and 720 gives 90, while 320 would give 40 and is
// raised to 50, and 1280 would give 160 and is cut to 90.
TEST_F(AdvertTest, AdaptiveBannerSpansTheScreenAtAPhoneHeight) {
    struct Case { int w, h; ads::BannerSize size; };
    for (const Case& c : {Case{1280, 720, {1280, 90}}, Case{480, 320, {480, 50}}, Case{720, 1280, {720, 90}}, Case{600, 560, {600, 70}}}) {
        world.services().screenWidth = c.w;
        world.services().screenHeight = c.h;
        EXPECT_EQ(adverts.adaptiveBannerSize(), c.size) << c.w << "x" << c.h;
    }
    adverts.showBanner(ads::BannerPosition::Top, {800, 50});
    EXPECT_TRUE(adverts.banner().shown);
    adverts.hideBanner();
    EXPECT_FALSE(adverts.banner().shown);
}

// Runs a driver script and returns its printed lines as JSON. At 10 frames a second, one driver
// frame equals kFrame. A script meant to fail passes its status in `expectedStatus`, and its error
// is then among the returned lines.
std::vector<engine::Json> drive(engine::World& world, const std::string& script, int expectedStatus = 0) {
    std::istringstream in(script);
    std::ostringstream out;
    driver::DriverOptions options;
    options.fps = 10;
    EXPECT_EQ(driver::runScript(world, in, out, options), expectedStatus) << out.str();
    std::vector<engine::Json> lines;
    std::istringstream text(out.str());
    for (std::string line; std::getline(text, line);) lines.push_back(engine::Json::parse(line));
    return lines;
}

TEST_F(AdvertTest, DriverShowsTheAdvertAndEndsItEitherWay) {
    adverts.showBanner(ads::BannerPosition::Top, {1280, 90});
    adverts.showRewardedVideo(recorder());
    // Only the two bare `ad` commands print a line, hence two answers for five commands. The first
    // comes 0.5 s into the 2 s video, which leaves 1.5 s.
    auto lines = drive(world, "wait 0.5\nad\nad complete\nframes 1\nad\n");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0]["ad"]["showing"], "rewarded");
    EXPECT_NEAR(lines[0]["ad"]["secondsLeft"].get<double>(), 1.5, 1e-6);
    EXPECT_EQ(lines[0]["ad"]["banner"], (engine::Json{{"shown", true}, {"position", "top"}, {"size", {1280, 90}}}));
    EXPECT_EQ(lines[1]["ad"]["showing"], "none");
    EXPECT_EQ(answers, std::vector<bool>{true});

    adverts.showRewardedVideo(recorder());
    // The extra frame is needed because closing only queues the result; the handler hears of it
    // from the frame loop.
    drive(world, "ad close\nframes 1\n");
    EXPECT_EQ(answers, (std::vector<bool>{true, false}));

    // Ending an advert when none is showing fails the script, and so does completing an
    // interstitial further down.
    lines = drive(world, "ad close\n", driver::kScriptFailed);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]["error"], "ad close: no advert is showing");
    adverts.showInterstitial();
    lines = drive(world, "ad complete\n", driver::kScriptFailed);
    EXPECT_EQ(lines[0]["error"], "ad complete: no rewarded video is showing (showing: interstitial)");
}

} // namespace
