/*
 * Connects the world's reward calendar to the player's balance. onStart subscribes to claims and
 * onDestroy cancels that subscription, with listener_ holding the id in between. A claim arrives
 * with its day and value, and CalendarButtonClicked turns the day into a currency and adds the
 * value to that balance.
 */
#include "game/menu/daily_reward.h"

#include "game/profile/balance.h"
#include "game/profile/profile_keys.h"
#include "platform/calendar/daily_reward_calendar.h"

namespace game {

namespace {
bool paysGold(int day) { return day == 3 || day == 5 || day == 7 || day == 9 || day == 11; }
} // namespace

void Daily_Reward::onStart() {
    // The callback reaches the component through this Ref and tests it on each claim, so a null
    // result skips the payment.
    engine::Ref<Daily_Reward> self(this);
    listener_ = calendar::calendarOf(world()).addClaimListener(
        [self](int day, int value, const std::shared_ptr<engine::Sprite>& sprite) {
            if (Daily_Reward* reward = self.get()) reward->CalendarButtonClicked(day, value, sprite);
        });
}

void Daily_Reward::onDestroy() {
    calendar::DailyRewardCalendar& c = calendar::calendarOf(world());
    // Zero means that no listener is held, so there is nothing to remove.
    if (listener_) c.removeClaimListener(listener_);
    listener_ = 0;
    // The calendar belongs to the menu: it does not stay open over a city.
    c.close();
}

void Daily_Reward::ShowCalendar() { calendar::calendarOf(world()).open(); }

void Daily_Reward::CalendarButtonClicked(int daynumber, int rewordValue, std::shared_ptr<engine::Sprite>) {
    // A day outside the calendar pays nothing and plays no sound. Within it, day 4 adds to the
    // money and day 5 to the gold.
    if (daynumber < 1 || daynumber > calendar::kCalendarDays) return;
    const std::string_view key = paysGold(daynumber) ? keys::gold : keys::moneyDolar;
    profile::addToBalance(world().prefs(), key, rewordValue);
    if (DailyRewordAudio) DailyRewordAudio->playOneShot(DailyAudioClip);
}

void Daily_Reward::bind(engine::TypeBuilder<Daily_Reward>& t) {
    t.field("DailyRewordAudio", &Daily_Reward::DailyRewordAudio)
        .field("DailyAudioClip", &Daily_Reward::DailyAudioClip)
        .method("ShowCalendar", &Daily_Reward::ShowCalendar)
        .method("CalendarButtonClicked", &Daily_Reward::CalendarButtonClicked);
}

} // namespace game
