#pragma once
// The daily-reward calendar, one per World (calendarOf(world)): twelve days of rewards, one
// claim per local calendar day. Its values and pictures come from assets/data/daily_rewards.json;
// its state lives in the ProfileStore under keys of its own (kClaimedDaysKey, kLastClaimKey).
//
// A missed day costs nothing: the days of the calendar are claims, not dates. After day 3 has
// been claimed, the next claim is day 4 whether it comes tomorrow or a week later. After day 12
// the calendar starts again at day 1. If the device's date goes back before the last claim,
// nothing can be claimed until that date has passed again.
#include "platform/engine/asset.h"
#include "platform/engine/world.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace calendar {

inline constexpr int kCalendarDays = 12;
// Days of the current round already claimed, 0 to 12.
inline constexpr const char* kClaimedDaysKey = "DailyRewardCalendar.ClaimedDays";
// Local date of the last claim, as days since 1970-01-01; 0 before the first claim.
inline constexpr const char* kLastClaimKey = "DailyRewardCalendar.LastClaimDay";
// The data file, relative to the assets folder, and its table ("values" entry).
inline constexpr const char* kRewardsFile = "data/daily_rewards.json";
inline constexpr const char* kRewardsTable = "daily_rewards/DailyRewards";

struct DayReward {
    int value = 0;
    std::string spriteName; // a sprite asset name, e.g. "icon/gold"
};

// What a claim hands to the listeners.
struct Claim {
    int day = 0; // 1 to 12
    int value = 0;
    std::shared_ptr<engine::Sprite> sprite; // null when the asset library has no such sprite
};

using ClaimListener = std::function<void(int day, int value, const std::shared_ptr<engine::Sprite>& sprite)>;
using DateSource = std::function<std::chrono::sys_days()>;

// Today's date on this device's local clock.
std::chrono::sys_days localToday();

// Reads and checks the reward table of an assets folder: the "DailyRewards" value of
// data/daily_rewards.json, an array of exactly 12 {"value": 0 to 1000000, "sprite": name}.
// Throws engine::DataError naming the file and the entry that is wrong.
std::vector<DayReward> readRewardTable(const std::filesystem::path& assetsDir);

class DailyRewardCalendar {
public:
    // The clock the calendar asks for today's date; localToday() unless a test or the driver
    // replaces it.
    void setDateSource(DateSource source) { today_ = std::move(source); }
    const DateSource& dateSource() const { return today_; }
    std::chrono::sys_days today() const { return today_() + shift_; }
    // Moves today's date by `days` on top of the date source, for a script that plays other
    // days. The total stays within kMaxDateShift days; false (and no change) beyond it.
    static constexpr int kMaxDateShift = 100000;
    bool shiftDate(std::chrono::days days);

    // Listeners are called in the order they were added, on the main thread, inside claim().
    int addClaimListener(ClaimListener listener);
    void removeClaimListener(int id);

    void open() { open_ = true; }
    void close() { open_ = false; }
    bool isOpen() const { return open_; }

    // The reward table, read from the world's assets folder on first use. A broken file throws
    // engine::DataError each time it is asked for, and nothing can be claimed.
    const std::vector<DayReward>& rewards();

    int claimedDays() const;              // of the current round, 0 to 12
    int nextDay() const;                  // the day the next claim gets, 1 to 12
    bool canClaimToday() const;
    std::optional<std::chrono::sys_days> lastClaim() const;

    // Claims today's reward: records it, then tells every listener. Nothing happens (and
    // nothing is returned) when today's reward has been claimed already.
    std::optional<Claim> claim();

    // The world this calendar belongs to; set by calendarOf().
    void attach(engine::World& world) { world_ = &world; }

private:
    engine::World* world_ = nullptr;
    DateSource today_ = localToday;
    std::chrono::days shift_{0};
    bool open_ = false;
    std::optional<std::vector<DayReward>> rewards_;
    struct Listener {
        int id;
        ClaimListener call;
    };
    std::vector<Listener> listeners_;
    int nextListenerId_ = 1;
};

DailyRewardCalendar& calendarOf(engine::World& world);

std::string isoDate(std::chrono::sys_days day); // "2024-05-31"

} // namespace calendar
