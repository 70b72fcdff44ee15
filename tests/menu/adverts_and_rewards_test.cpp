// AdsCode and Daily_Reward: what a rewarded video, an aborted one and a calendar claim pay, and
// the banner and sound around them.
#include "game/menu/ads_code.h"
#include "game/menu/daily_reward.h"
#include "platform/ads/advert_service.h"
#include "platform/calendar/daily_reward_calendar.h"
#include "tests/menu/menu_world.h"

#include <functional>

namespace menu_testing {
namespace {

using game::AdsCode;
using game::Daily_Reward;

// The service reference comes from the base's world, which is complete before this member
// initialises. The script pointer is set by the scene builder handed to loadGarage.
struct Adverts : MenuWorld {
    AdsCode* ads = nullptr;
    ads::AdvertService& service = ads::advertsOf(world);
    Adverts() {
        loadGarage([this](engine::World& w) { ads = &w.createObject("Ads").addComponent<AdsCode>(); });
        // Known starting balances; the tests that expect a fixed total count from these.
        world.prefs().setInt(keys::moneyDolar, 1000);
        world.prefs().setInt(keys::gold, 60);
    }
};

TEST_F(Adverts, StartsTheServiceAndShowsTheBannerAtTheTopThreeSecondsLater) {
    EXPECT_TRUE(service.initialized());
    // 140 frames of 0.02 s make 2.8 s, just short of the delay; the next 10 bring it to 3 s.
    world.frames(140, 0.02);
    EXPECT_FALSE(service.banner().shown);
    world.frames(10, 0.02);
    EXPECT_TRUE(service.banner().shown);
    EXPECT_EQ(service.banner().position, ads::BannerPosition::Top);
    EXPECT_EQ(service.banner().size, (ads::BannerSize{1280, 90}));
}

TEST_F(Adverts, EachVideoPaysItsAmountWhenWatchedAndNothingWhenClosedButAlwaysResumesSound) {
    struct Case { void (AdsCode::*show)(); std::string_view key; int amount; };
    const Case cases[] = {{&AdsCode::ShowRewardedVideo, keys::moneyDolar, 500},
                          {&AdsCode::ShowRewardedVideo2, keys::gold, 5},
                          {&AdsCode::ShowRewardedVideo500Money, keys::moneyDolar, 500},
                          {&AdsCode::ShowRewardedVideo750Money, keys::moneyDolar, 750},
                          {&AdsCode::ShowRewardedVideo1000Money, keys::moneyDolar, 1000}};
    // The balances carry over from one round to the next, so each round reads them first and
    // checks only the difference.
    for (const Case& c : cases) {
        for (bool watched : {true, false}) {
            SCOPED_TRACE(testing::Message() << c.key << " " << c.amount << (watched ? " watched" : " closed"));
            const int money = pref(keys::moneyDolar), gold = pref(keys::gold);
            ads->CloseAudio();
            std::invoke(c.show, *ads);
            world.frames(5, 0.02);
            // Either call only reports how the video ended. The script's handler runs in the
            // following frame, which is why sound must still be paused in between.
            watched ? service.completeVideo() : service.closeAdvert();
            EXPECT_TRUE(world.services().soundPaused) << "not before the handler runs";
            world.frame(0.02);
            // Both currencies are checked each time, so a payment into the wrong one fails. A
            // watched ShowRewardedVideo2 takes gold from 60 to 65 and leaves money alone.
            EXPECT_EQ(pref(keys::moneyDolar), money + (watched && c.key == keys::moneyDolar ? c.amount : 0));
            EXPECT_EQ(pref(keys::gold), gold + (watched && c.key == keys::gold ? c.amount : 0));
            EXPECT_FALSE(world.services().soundPaused);
        }
    }
    EXPECT_EQ(pref(keys::audioPosition), 0) << "the stored sound choice is not touched";
}

TEST_F(Adverts, VideoLeftToPlayOutPaysAndAScenesAmountsComeFromItsFields) {
    // Differs from the usual 750, so a total of 1800 proves the field was used and not a constant.
    ads->reward750money = 800;
    ads->ShowRewardedVideo750Money();
    // The cast drops any fraction of a frame; the two extra frames make up for it and leave room
    // for the result to be delivered.
    world.frames(int(service.settings().rewardedVideoSeconds / 0.02) + 2, 0.02);
    EXPECT_EQ(pref(keys::moneyDolar), 1800);
}

TEST_F(Adverts, VideoEndingAfterItsSceneHasGonePaysNobody) {
    ads->ShowRewardedVideo1000Money();
    // The scene goes while the video is still open, so its result arrives with the script that
    // asked for it gone.
    world.loadSceneNow("Elsewhere");
    service.completeVideo();
    world.frame(0.02);
    EXPECT_EQ(pref(keys::moneyDolar), 1000);
    EXPECT_EQ(service.pendingResults(), 0u) << "answered all the same";
}

struct Rewards : MenuWorld {
    Daily_Reward* reward = nullptr;
    engine::AudioSource* audio = nullptr;
    calendar::DailyRewardCalendar& cal = calendar::calendarOf(world);
    std::chrono::sys_days today{std::chrono::days{20000}};
    Rewards() {
        // The source reads the field at each call, so a test moves the calendar to another day
        // just by changing today.
        cal.setDateSource([this] { return today; });
        loadGarage([this](engine::World& w) {
            auto& o = w.createObject("DailyReward");
            reward = &o.addComponent<Daily_Reward>();
            audio = &o.addComponent<engine::AudioSource>();
            reward->DailyRewordAudio = audio;
            reward->DailyAudioClip = w.assets().get<engine::AudioClip>("coin");
        });
        world.prefs().setInt(keys::moneyDolar, 1000);
        world.prefs().setInt(keys::gold, 60);
    }
};

TEST_F(Rewards, DayPaysGoldOrMoneyByItsNumberAndOtherDaysNothing) {
    // Columns are the day, the value passed in, then the expected gain in money, in gold, and
    // whether a sound plays. Days 12 and 13 sit on either side of the last paying day; zero and
    // negative days pay nothing.
    struct Case { int day, value, money, gold; bool sound; };
    const Case cases[] = {{3, 20, 0, 20, true},  {4, 500, 500, 0, true}, {1, 250, 250, 0, true}, {11, 50, 0, 50, true},
                          {12, 2500, 2500, 0, true}, {13, 20, 0, 0, false}, {0, 20, 0, 0, false}, {-3, 20, 0, 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.day);
        const int money = pref(keys::moneyDolar), gold = pref(keys::gold);
        // No frame runs inside the loop, so voices from earlier cases are still there and only the
        // increase counts.
        const size_t voices = audio->voices().size();
        reward->CalendarButtonClicked(c.day, c.value, nullptr);
        EXPECT_EQ(pref(keys::moneyDolar) - money, c.money);
        EXPECT_EQ(pref(keys::gold) - gold, c.gold);
        EXPECT_EQ(audio->voices().size() - voices, c.sound ? 1u : 0u);
    }
}

TEST_F(Rewards, CalendarClaimReachesTheScriptUntilItsSceneEnds) {
    reward->ShowCalendar();
    EXPECT_TRUE(cal.isOpen());
    ASSERT_TRUE(cal.claim());
    // 1000 at the start plus 250.
    EXPECT_EQ(pref(keys::moneyDolar), 1250) << "day 1 of the data";

    world.loadSceneNow("Elsewhere");
    // A new day lets the second claim succeed. The unchanged balance then comes from the missing
    // listener and not from a refused claim.
    today += std::chrono::days{1};
    ASSERT_TRUE(cal.claim());
    EXPECT_EQ(pref(keys::moneyDolar), 1250) << "nobody listens once the scene is gone";
}

} // namespace
} // namespace menu_testing
