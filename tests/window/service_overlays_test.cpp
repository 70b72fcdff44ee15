// The advert and calendar screens over the game: where their controls lie, what a tap on them
// does, and which presses they keep from the game underneath.
#include "platform/ads/advert_service.h"
#include "platform/window/service_overlays.h"
#include "platform/window/ui_builder.h"

#include <gtest/gtest.h>

namespace window::testing {
namespace {

using engine::Vec2;
using std::chrono::days;
using ui_input::DayState;
using ui_input::dayState;
using ui_input::layoutOverlays;
using ui_input::OverlayLayout;

// Presses are sent to the overlays at the centres of the rectangles that layoutOverlays() gives,
// and their effect is read back from the advert service and the calendar, both reached through the
// world. The tests ask for the layout after opening something, as it follows what is showing.
// Coordinates are pixels with y upwards, so a larger y is higher on the screen. The last test
// builds the picture instead and counts vertices by colour.
constexpr Vec2 kScreen{1280, 720};

struct Overlays : ::testing::Test {
    // The assets directory has to be in the configuration before the world is constructed, so a
    // lambda fills it in. The world is declared first because the adverts and the calendar below
    // are looked up in it.
    engine::World world{[] {
        engine::WorldConfig c;
        c.assetsDir = CARCITY_ASSETS_DIR;
        return c;
    }()};
    ServiceOverlays overlays;
    ads::AdvertService& adverts = ads::advertsOf(world);
    calendar::DailyRewardCalendar& cal = calendar::calendarOf(world);
    // A fixed date keeps the tests independent of the clock.
    std::chrono::sys_days today{std::chrono::year{2026} / 5 / 1};

    Overlays() {
        // The lambda reads `today` at each call, so a test moves the calendar on by changing that
        // member.
        cal.setDateSource([this] { return today; });
        adverts.initialize();
    }
    OverlayLayout layout() { return layoutOverlays(world, kScreen); }
    // A press and release at p; whether the overlays took both.
    bool tap(Vec2 p, int pointer = 0) {
        const bool down = overlays.pointerDown(world, pointer, p, kScreen);
        const bool up = overlays.pointerUp(world, pointer, p, kScreen);
        // A press taken without its release, or the other way round, would leave the game with
        // half a tap.
        EXPECT_EQ(down, up);
        return down && up;
    }
    // Days count from 1 and the array from 0: day 1 is days[0].
    Vec2 dayCentre(int day) { return layout().days[size_t(day - 1)].center(); }
};

TEST_F(Overlays, TheCalendarShowsClaimedTodayAndLaterDaysAndClaimsOnATapOfToday) {
    cal.open();
    EXPECT_TRUE(tap(dayCentre(2))) << "the calendar covers the menu";
    EXPECT_EQ(cal.claimedDays(), 0) << "a later day claims nothing";
    EXPECT_EQ(dayState(cal, 1), DayState::Today);

    EXPECT_TRUE(tap(dayCentre(1)));
    EXPECT_EQ(cal.claimedDays(), 1);
    EXPECT_EQ(dayState(cal, 1), DayState::ClaimedToday);
    EXPECT_EQ(dayState(cal, 2), DayState::Later);
    EXPECT_TRUE(tap(dayCentre(1)));
    EXPECT_EQ(cal.claimedDays(), 1) << "one claim a day";

    // The calendar stays open over midnight; the new date alone turns day 1 to Claimed and makes
    // day 2 due.
    today += days{1};
    EXPECT_EQ(dayState(cal, 1), DayState::Claimed);
    EXPECT_EQ(dayState(cal, 2), DayState::Today);
    // Pressed on today's day but let go elsewhere: nothing, as with any button.
    EXPECT_TRUE(overlays.pointerDown(world, 3, dayCentre(2), kScreen));
    // The overlay still takes this release, since it took pointer 3's press, but the two lie on
    // different days.
    EXPECT_TRUE(overlays.pointerUp(world, 3, dayCentre(5), kScreen));
    EXPECT_EQ(cal.claimedDays(), 1);

    // A finished round opens again at day 1.
    world.prefs().setInt(calendar::kClaimedDaysKey, 12);
    // Twelve claims fill the round, so the count starts again from none. The last claim was made
    // the day before, so day 1 can be claimed at once.
    EXPECT_EQ(dayState(cal, 1), DayState::Today);
    EXPECT_EQ(dayState(cal, 12), DayState::Later);

    EXPECT_TRUE(tap(layout().calendarClose.center()));
    EXPECT_FALSE(cal.isOpen());
    EXPECT_FALSE(tap(dayCentre(1))) << "a closed calendar takes nothing";
}

TEST_F(Overlays, TheDaysFillThePanelInTwoRowsWithoutOverlapping) {
    cal.open();
    const OverlayLayout l = layout();
    for (int a = 0; a < 12; ++a) {
        const engine::Rect2D& r = l.days[size_t(a)];
        EXPECT_GE(r.min.x, l.calendar.min.x);
        // A hundredth of a pixel is allowed for rounding where the columns add up to the panel's
        // width.
        EXPECT_LE(r.max().x, l.calendar.max().x + 0.01f);
        EXPECT_GE(r.min.y, l.calendar.min.y);
        EXPECT_LT(r.max().y, l.calendarClose.min.y) << "under the title and its close control";
        // Each pair is tried once, and by centre, so neighbours may share an edge.
        for (int b = a + 1; b < 12; ++b) EXPECT_FALSE(r.contains(l.days[size_t(b)].center())) << a << " " << b;
    }
    // With y upwards, the first row lies above the second: the bottom of day 1 is over the top of
    // day 7.
    EXPECT_GT(l.days[0].min.y, l.days[6].max().y) << "day 7 starts the second row";
}

TEST_F(Overlays, AFullScreenAdvertTakesEveryPressAndClosesByItsControlOrEscape) {
    cal.open();
    // Starts as true, so the check below passes only if the callback really ran with false.
    bool watched = true;
    adverts.showRewardedVideo([&](bool completed) { watched = completed; });
    const OverlayLayout l = layout();
    EXPECT_EQ(l.advert.size, kScreen);
    EXPECT_TRUE(tap(dayCentre(1))) << "taken by the advert over the calendar";
    EXPECT_EQ(cal.claimedDays(), 0);
    EXPECT_EQ(adverts.showing(), ads::Showing::RewardedVideo);

    // A finger already on the game when the advert came keeps its release for the game.
    EXPECT_FALSE(overlays.pointerUp(world, 7, {10, 10}, kScreen));

    EXPECT_TRUE(tap(l.advertClose.center()));
    EXPECT_EQ(adverts.showing(), ads::Showing::None);
    adverts.update();
    EXPECT_FALSE(watched) << "closed early: not watched";

    adverts.showInterstitial();
    EXPECT_TRUE(overlays.escape(world));
    EXPECT_EQ(adverts.showing(), ads::Showing::None);
    EXPECT_TRUE(cal.isOpen()) << "Escape closes the top one only";
    EXPECT_TRUE(overlays.escape(world));
    EXPECT_FALSE(cal.isOpen());
    EXPECT_FALSE(overlays.escape(world)) << "nothing left: Escape is the game's";
}

TEST_F(Overlays, TheBannerKeepsOnlyItsOwnStripAtItsPositionAndSize) {
    // The same point is tried before there is a banner, to show that it is the banner that takes
    // it later.
    EXPECT_FALSE(tap({640, 700}));
    adverts.showBanner(ads::BannerPosition::Top, {1280, 90});
    // A strip 90 high at the top of 720 starts at 630, so y = 700 falls inside it and y = 600
    // below it.
    EXPECT_EQ(layout().banner.min, Vec2(0, 630));
    EXPECT_EQ(layout().banner.size, Vec2(1280, 90));
    EXPECT_TRUE(tap({640, 700}));
    EXPECT_FALSE(tap({640, 600}));
    adverts.showBanner(ads::BannerPosition::Bottom, {320, 50});
    // Centred across the screen: (1280 - 320) / 2 = 480.
    EXPECT_EQ(layout().banner.min, Vec2(480, 0));
}

TEST_F(Overlays, EachOverlayDrawsItsOwnColours) {
    UiFont font;
    UiBuilder builder(font);
    // Builds the overlays afresh for each count, so it shows their state at that moment. A plain
    // rectangle has four corners, hence the multiples of 4 below; the counts are lower bounds
    // because other shapes may share a colour.
    auto colourCount = [&](const engine::Color& c) {
        UiBatch batch;
        overlays.build(world, kScreen, builder, batch);
        const uint32_t packed = packColor(c);
        return std::count_if(batch.vertices.begin(), batch.vertices.end(), [&](const UiVertex& v) { return v.rgba == packed; });
    };
    EXPECT_EQ(colourCount(overlay_colours::dayToday), 0);
    cal.open();
    EXPECT_GE(colourCount(overlay_colours::dayLater), 11 * 4) << "eleven later days";
    EXPECT_GE(colourCount(overlay_colours::dayToday), 4);
    // The calendar is still open under the advert, so two close controls are drawn, with 2 x 4 = 8
    // corners.
    adverts.showRewardedVideo({});
    EXPECT_GE(colourCount(overlay_colours::advertBackdrop), 4);
    EXPECT_GE(colourCount(overlay_colours::closeControl), 8) << "the advert's and the calendar's";
}

} // namespace
} // namespace window::testing
