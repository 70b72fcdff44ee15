// Commands that look at and work the game's platform services: the advert on screen and the
// daily-reward calendar (with its date, so a script can move to another day).
#include "platform/ads/advert_service.h"
#include "platform/calendar/daily_reward_calendar.h"
#include "platform/driver/driver_error.h"
#include "platform/driver/interpreter.h"
#include "platform/engine/bounded_json.h"
#include "platform/engine/reflect.h"

#include <charconv>

namespace driver {

namespace {
// Quoting a word stops it from matching, so "close" in quotes is not the keyword close.
bool is(const Word& w, const char* keyword) { return !w.quoted && w.text == keyword; }

// "+1", "-3" or "2": days to move the calendar's date by.
int dayShift(const Word& w) {
    std::string_view text = w.text;
    // std::from_chars reads a minus sign but not a plus, so the plus is dropped first and "+2"
    // parses as 2.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    int days = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), days);
    // The end check refuses trailing text: "2x" parses as 2 but stops before the x. The range
    // check bounds this one step only; whether the resulting date is still within reach is decided
    // by shiftDate in the calendar command.
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || days < -calendar::DailyRewardCalendar::kMaxDateShift ||
        days > calendar::DailyRewardCalendar::kMaxDateShift)
        throw DriverError("calendar day takes a number of days such as +1 or -2, got \"" + engine::clipForMessage(w.text) + "\"");
    return days;
}

// Shared by the calendar report and the answer to a claim, so a script finds the same three keys
// in both.
engine::Json rewardJson(int day, int value, const std::string& sprite) {
    return {{"day", day}, {"value", value}, {"sprite", sprite}};
}
} // namespace

void Interpreter::ad(const Args& a) {
    // Looked up on each command rather than stored, because restart replaces the world and the
    // service has to belong to the current one.
    ads::AdvertService& adverts = ads::advertsOf(world());
    if (a.empty()) {
        const ads::BannerState& b = adverts.banner();
        answer({{"ad",
                 {{"showing", ads::showingName(adverts.showing())},
                  {"secondsLeft", adverts.secondsLeft()},
                  {"banner", {{"shown", b.shown}, {"position", ads::positionName(b.position)}, {"size", {b.size.width, b.size.height}}}},
                  {"initialized", adverts.initialized()}}}});
    } else if (is(a[0], "complete")) {
        // Having nothing to complete is an error, so a script that expected a video stops here
        // instead of going on in the wrong state.
        if (!adverts.completeVideo())
            throw DriverError(std::string("ad complete: no rewarded video is showing (showing: ") +
                              std::string(ads::showingName(adverts.showing())) + ")");
    } else if (is(a[0], "close")) {
        if (!adverts.closeAdvert()) throw DriverError("ad close: no advert is showing");
    } else {
        throw DriverError("ad takes complete or close, got \"" + a[0].text + "\"");
    }
}

void Interpreter::calendar(const Args& a) {
    calendar::DailyRewardCalendar& c = calendar::calendarOf(world());
    if (a.empty()) {
        const auto& rewards = c.rewards();
        // Days count from 1 and the list from 0, so day 1 reads rewards[0]. This relies on nextDay
        // staying between 1 and the number of rewards.
        const calendar::DayReward& next = rewards[size_t(c.nextDay() - 1)];
        const auto last = c.lastClaim();
        // The report only reads the calendar. A calendar never claimed from gives null for
        // lastClaim, which keeps the key present in each report.
        answer({{"calendar",
                 {{"open", c.isOpen()},
                  {"today", calendar::isoDate(c.today())},
                  {"claimedDays", c.claimedDays()},
                  {"lastClaim", last ? engine::Json(calendar::isoDate(*last)) : engine::Json()},
                  {"canClaim", c.canClaimToday()},
                  {"next", rewardJson(c.nextDay(), next.value, next.spriteName)}}}});
        return;
    }
    const Word& op = a[0];
    // Handled before the other operations because it alone takes a second word; the check after
    // this block then holds the rest to exactly one.
    if (is(op, "day")) {
        if (a.size() != 2) throw DriverError("usage: calendar day +N|-N");
        // False means the shift was refused. A step that dayShift accepts can still fail here.
        if (!c.shiftDate(std::chrono::days{dayShift(a[1])}))
            throw DriverError("calendar day " + a[1].text + " would move the date more than " +
                              std::to_string(calendar::DailyRewardCalendar::kMaxDateShift) + " days from today");
        return;
    }
    if (a.size() != 1) throw DriverError("usage: calendar [open|close|claim], or calendar day +N|-N");
    if (is(op, "open")) c.open();
    else if (is(op, "close")) c.close();
    else if (is(op, "claim")) {
        // A claim that yields nothing is answered with null, not raised as an error, so a script
        // can test for it.
        const auto claimed = c.claim();
        // The name is read only when there is both a claim and a sprite; a reward without a sprite
        // reports an empty name.
        const std::string sprite = claimed && claimed->sprite ? claimed->sprite->name() : "";
        answer({{"claim", claimed ? rewardJson(claimed->day, claimed->value, sprite) : engine::Json()}});
    } else {
        throw DriverError("calendar takes open, close, claim or day, got \"" + op.text + "\"");
    }
}

} // namespace driver
