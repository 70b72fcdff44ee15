/*
 * Loads the twelve-day reward table, works out from the stored count and date whether a claim is
 * possible, and carries the claim out. calendarOf() must hand out the object, because it sets the
 * world through which the profile, assets and log are reached. claim() ties the rest together:
 * date check, table, day number and sprite first, then the two profile writes, and the listeners
 * last. Progress is kept in the profile alone, while the parsed table, date shift and listeners
 * live in memory.
 */
#include "platform/calendar/daily_reward_calendar.h"

#include "platform/scene/data_files.h"
#include "platform/engine/reflect.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace calendar {

using engine::DataError;
using engine::Json;

std::chrono::sys_days localToday() {
    const std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    // tm_year counts from 1900 and tm_mon from 0, hence the two offsets. The local date becomes a
    // plain day number, so later day arithmetic is untouched by time zones or clock changes.
    return std::chrono::sys_days{std::chrono::year{local.tm_year + 1900} / std::chrono::month{unsigned(local.tm_mon + 1)} /
                                 std::chrono::day{unsigned(local.tm_mday)}};
}

std::string isoDate(std::chrono::sys_days day) {
    const std::chrono::year_month_day ymd{day};
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", int(ymd.year()), unsigned(ymd.month()), unsigned(ymd.day()));
    return text;
}

std::vector<DayReward> readRewardTable(const std::filesystem::path& assetsDir) {
    scene::DataFiles files(assetsDir);
    const std::string where = kRewardsFile;
    const Json& days = scene::dataValue(files, kRewardsTable);
    // The exact length matters to claim(), which indexes the table with nextDay() - 1 and makes no
    // range check of its own.
    if (!days.is_array() || days.size() != size_t(kCalendarDays))
        throw DataError(where + ": \"DailyRewards\" must be an array of " + std::to_string(kCalendarDays) + " days");

    std::vector<DayReward> out;
    for (size_t i = 0; i < days.size(); ++i) {
        const Json& d = days[i];
        const std::string entry = where + ": DailyRewards[" + std::to_string(i) + "] (day " + std::to_string(i + 1) + ")";
        if (!d.is_object()) throw DataError(entry + ": expected {\"value\": ..., \"sprite\": ...}");
        scene::checkKeys(d, {"value", "sprite"}, entry);
        auto value = d.find("value");
        // The value is compared as a 64-bit number, so an oversized entry is refused here before
        // it is narrowed to int below.
        if (value == d.end() || !value->is_number_integer() || value->get<long long>() < 0 || value->get<long long>() > 1000000)
            throw DataError(entry + ": \"value\" must be a whole number from 0 to 1000000");
        auto sprite = d.find("sprite");
        if (sprite == d.end() || !sprite->is_string() || sprite->get<std::string>().empty())
            throw DataError(entry + ": \"sprite\" must be a sprite name");
        out.push_back({value->get<int>(), sprite->get<std::string>()});
    }
    return out;
}

DailyRewardCalendar& calendarOf(engine::World& world) {
    DailyRewardCalendar& c = world.service<DailyRewardCalendar>();
    c.attach(world);
    return c;
}

int DailyRewardCalendar::addClaimListener(ClaimListener listener) {
    listeners_.push_back({nextListenerId_, std::move(listener)});
    // The listener was stored under this same id; the increment comes afterwards, so ids are not
    // reused after a removal.
    return nextListenerId_++;
}

void DailyRewardCalendar::removeClaimListener(int id) {
    std::erase_if(listeners_, [id](const Listener& l) { return l.id == id; });
}

const std::vector<DayReward>& DailyRewardCalendar::rewards() {
    // If reading throws, the assignment does not happen and rewards_ stays empty, so the next call
    // reads the file again.
    if (!rewards_) rewards_ = readRewardTable(world_->assetsDir());
    return *rewards_;
}

int DailyRewardCalendar::claimedDays() const {
    // A stored count outside the round (an edited profile) counts as a finished round.
    return std::clamp(int(world_->prefs().getInt(kClaimedDaysKey)), 0, kCalendarDays);
}

// With 0 days claimed this gives 1, with 11 it gives 12, and with 12 the remainder is 0, so the
// round restarts at 1.
int DailyRewardCalendar::nextDay() const { return claimedDays() % kCalendarDays + 1; }

std::optional<std::chrono::sys_days> DailyRewardCalendar::lastClaim() const {
    const int32_t stored = world_->prefs().getInt(kLastClaimKey);
    if (stored == 0) return std::nullopt;
    return std::chrono::sys_days{std::chrono::days{stored}};
}

bool DailyRewardCalendar::canClaimToday() const {
    const auto last = lastClaim();
    // Strictly later: after a claim on day number 100, both 99 and 100 are refused and 101 is
    // accepted.
    return !last || today() > *last;
}

std::optional<Claim> DailyRewardCalendar::claim() {
    if (!canClaimToday()) return std::nullopt;
    // Loaded before anything is recorded, so a broken data file throws without using up the day.
    const std::vector<DayReward>& table = rewards();
    const int day = nextDay();
    const DayReward& reward = table[size_t(day - 1)];
    Claim c{day, reward.value, world_->assets().get<engine::Sprite>(reward.spriteName)};

    // Recorded before anyone is paid, so a listener that fails cannot make the day claimable twice.
    auto& prefs = world_->prefs();
    // Stores the day number rather than adding one to the old count, so a finished round goes from
    // 12 to 1.
    prefs.setInt(kClaimedDaysKey, day);
    prefs.setInt(kLastClaimKey, int32_t(today().time_since_epoch().count()));

    // A listener may remove itself (its scene ends); call a copy.
    const std::vector<Listener> listeners = listeners_;
    // Because of the copy, a listener added during this claim is first called at the next one.
    for (const Listener& l : listeners) {
        try {
            l.call(c.day, c.value, c.sprite);
        } catch (const std::exception& e) {
            world_->log().write(std::string("Exception in a daily-reward listener: ") + e.what());
        }
    }
    return c;
}

bool DailyRewardCalendar::shiftDate(std::chrono::days days) {
    // The new total is tested before shift_ changes: from 99999, one more day is accepted and a
    // second is refused.
    const long long total = (shift_ + days).count();
    if (total < -kMaxDateShift || total > kMaxDateShift) return false;
    shift_ += days;
    return true;
}

} // namespace calendar
