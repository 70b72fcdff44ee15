// The daily-reward calendar: one claim per local day, missed days, the round of twelve, its own
// keys in the ProfileStore, the reward table from data, and the driver's calendar commands.
#include "tests/support/temp_dir.h"
#include "platform/calendar/daily_reward_calendar.h"
#include "platform/driver/driver.h"
#include "platform/render/content_generators.h"
#include "platform/engine/reflect.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

using namespace std::chrono;
using calendar::Claim;

namespace {

// A fixed date keeps the tests independent of the machine's clock. It lies close to the end of the
// year, so the nine-day absence below lands on 1 January and crosses into a new one.
constexpr sys_days kFirstDay{2026y / December / 23};

engine::WorldConfig configIn(const std::filesystem::path& assets) {
    engine::WorldConfig c;
    c.assetsDir = assets;
    return c;
}

// GoogleTest builds this anew for each test, so every test starts with its own world, no claims
// and the first day. The order of the members matters: cal refers to the calendar of world, which
// must be constructed before it.
struct CalendarTest : ::testing::Test {
    engine::World world{configIn(CARCITY_ASSETS_DIR)};
    calendar::DailyRewardCalendar& cal = calendar::calendarOf(world);
    sys_days today = kFirstDay;
    std::vector<std::tuple<int, int, std::string>> paid; // what the listener heard

    CalendarTest() {
        engine::installContentGenerators(world.assets());
        // The lambda reads the member at each call, so changing today in a test moves the
        // calendar's date at once.
        cal.setDateSource([this] { return today; });
        // A reward without a sprite is noted with an empty name, so the listener never reads
        // through a null pointer.
        cal.addClaimListener([this](int day, int value, const std::shared_ptr<engine::Sprite>& sprite) {
            paid.emplace_back(day, value, sprite ? sprite->name() : "");
        });
    }
    // Days count from 1, which leaves 0 free to mean that the claim was refused.
    int claimDay() {
        auto c = cal.claim();
        return c ? c->day : 0;
    }
};

TEST_F(CalendarTest, OneClaimPerCalendarDayWithTheValuesAndPicturesOfTheData) {
    auto first = cal.claim();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->day, 1);
    EXPECT_EQ(first->value, 250);
    ASSERT_TRUE(first->sprite);
    EXPECT_EQ(first->sprite->name(), "icon/coin");
    EXPECT_FALSE(cal.canClaimToday());
    EXPECT_FALSE(cal.claim()) << "a second claim on the same day";
    // The refused second claim did not reach the listener; otherwise the reward would be paid
    // twice.
    EXPECT_EQ(paid.size(), 1u);

    today += days{1};
    EXPECT_EQ(claimDay(), 2);
    today += days{1};
    EXPECT_EQ(claimDay(), 3);
    EXPECT_EQ(paid.back(), std::make_tuple(3, 20, std::string("icon/gold")));
    today += days{1};
    EXPECT_EQ(claimDay(), 4);
    EXPECT_EQ(paid.back(), std::make_tuple(4, 500, std::string("icon/coin")));
}

TEST_F(CalendarTest, MissedDaysKeepTheProgressAndDayTwelveStartsANewRound) {
    EXPECT_EQ(claimDay(), 1);
    today += days{9}; // a week and more away
    // The next reward follows the number of claims made and not the days gone by: after one claim
    // and nine days it is still day 2.
    EXPECT_EQ(cal.nextDay(), 2);
    EXPECT_EQ(claimDay(), 2) << "missed days cost nothing";
    for (int day = 3; day <= 12; ++day) {
        today += days{1};
        EXPECT_EQ(claimDay(), day);
    }
    EXPECT_EQ(cal.claimedDays(), 12);
    EXPECT_EQ(paid.back(), std::make_tuple(12, 2500, std::string("icon/coin")));
    today += days{1};
    EXPECT_EQ(claimDay(), 1) << "the round starts again";
    // The count restarts with the round: after twelve claims the next one brings it to 1, not 13.
    EXPECT_EQ(cal.claimedDays(), 1);
}

// A claim needs a date strictly later than the last one. Here the last is 28 December: the 23rd is
// refused, the 28th is refused as the same day, and the 29th gives day 2.
TEST_F(CalendarTest, DateGoingBackBeforeTheLastClaimClaimsNothingUntilItPassesAgain) {
    today += days{5};
    EXPECT_EQ(claimDay(), 1);
    today = kFirstDay; // the device's clock set back
    EXPECT_FALSE(cal.canClaimToday());
    EXPECT_EQ(claimDay(), 0);
    today = kFirstDay + days{5};
    EXPECT_EQ(claimDay(), 0);
    today += days{1};
    EXPECT_EQ(claimDay(), 2);
}

TEST_F(CalendarTest, StateLivesInItsOwnKeysAndSurvivesARestart) {
    testsupport::TempDir dir("calendar");
    const std::filesystem::path file = dir / "profile.db";
    // Each launch opens the profile file again and builds a new world on it, so whatever the
    // second launch knows must have come from the file.
    auto launch = [&] {
        engine::WorldConfig c = configIn(CARCITY_ASSETS_DIR);
        c.store = store::openProfileStore(file).store;
        return std::make_unique<engine::World>(std::move(c));
    };
    {
        auto w = launch();
        auto& c = calendar::calendarOf(*w);
        c.setDateSource([] { return kFirstDay; });
        ASSERT_TRUE(c.claim());
        EXPECT_EQ(w->prefs().getInt(calendar::kClaimedDaysKey), 1);
        // The date is stored as a count of whole days since 1 January 1970, which makes 23
        // December 2026 the number 20810.
        EXPECT_EQ(w->prefs().getInt(calendar::kLastClaimKey), kFirstDay.time_since_epoch().count());
        // The first world is shut down and then destroyed at the end of its block, before the
        // second launch opens the same file.
        w->shutdown();
    }
    {
        auto w = launch();
        auto& c = calendar::calendarOf(*w);
        c.setDateSource([] { return kFirstDay; });
        EXPECT_FALSE(c.claim()) << "relaunching the game does not give the day again";
        // Replaces the date source of the running calendar; the claim after it already goes by the
        // new date.
        c.setDateSource([] { return kFirstDay + days{1}; });
        auto next = c.claim();
        ASSERT_TRUE(next);
        EXPECT_EQ(next->day, 2);
    }
}

// Besides the fixture's own listener, three are added: one removed before the claim, one that
// throws, and one registered after the thrower to show that the calls go on past it.
TEST_F(CalendarTest, RemovedListenerHearsNothingAndAFailingOneStopsNoOther) {
    int removedCalls = 0;
    const int id = cal.addClaimListener([&](int, int, const std::shared_ptr<engine::Sprite>&) { ++removedCalls; });
    cal.addClaimListener([](int, int, const std::shared_ptr<engine::Sprite>&) { throw std::runtime_error("broken listener"); });
    int lastCalls = 0;
    cal.addClaimListener([&](int, int, const std::shared_ptr<engine::Sprite>&) { ++lastCalls; });
    cal.removeClaimListener(id);
    // The listener's exception does not come out of claim, which still returns the reward.
    EXPECT_TRUE(cal.claim());
    EXPECT_EQ(removedCalls, 0);
    EXPECT_EQ(paid.size(), 1u);
    EXPECT_EQ(lastCalls, 1);
    EXPECT_FALSE(cal.canClaimToday()) << "the claim is recorded whatever a listener does";
}

// Gives each test an assets folder of its own that holds nothing but the rewards file it writes.
// dir refers to the path inside assets and so must be declared after it.
struct BrokenTable : ::testing::Test {
    testsupport::TempDir assets{"rewards"};
    const std::filesystem::path& dir = assets.path();
    void write(const std::string& text) { assets.write(calendar::kRewardsFile, text); }
};

std::string table(const std::string& days) { return R"({"format": 1, "values": {"DailyRewards": [)" + days + "]}}"; }
// Joins n copies of one day with commas, so days(11) leaves room for one special entry before or
// after. From here on the plain name days means this function and no longer the chrono duration
// used in the tests above.
std::string days(int n, const std::string& day = R"({"value": 10, "sprite": "icon/coin"})") {
    std::string out;
    for (int i = 0; i < n; ++i) out += (i ? ", " : "") + day;
    return out;
}

TEST_F(BrokenTable, ErrorsNameTheFileAndTheDayAndClaimNothing) {
    struct Case { std::string text, message; };
    // An empty text stands for having no file at all. Eleven good days plus one bad one keep the
    // length right, so the error comes from the entry: put last, it is index 11 and day 12.
    const Case cases[] = {
        {"", "there is no data/daily_rewards.json"},
        {"{\"format\": 1, \"values\": {", "data/daily_rewards.json: bad JSON"},
        {table(days(11)), "data/daily_rewards.json: \"DailyRewards\" must be an array of 12 days"},
        {table(days(11) + R"(, {"value": -5, "sprite": "icon/coin"})"),
         "data/daily_rewards.json: DailyRewards[11] (day 12): \"value\" must be a whole number from 0 to 1000000"},
        {table(R"({"value": 5}, )" + days(11)), "DailyRewards[0] (day 1): \"sprite\" must be a sprite name"},
        {table(R"({"value": 5, "sprite": "icon/gold", "currency": "gold"}, )" + days(11)),
         "DailyRewards[0] (day 1): unknown key \"currency\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        // Clears what the previous case wrote, so a case without text really finds no file.
        // Removing a file that is not there is no error.
        std::filesystem::remove(dir / calendar::kRewardsFile);
        if (!c.text.empty()) write(c.text);
        // A new world for each case, so nothing read or claimed in an earlier one carries over.
        engine::World world(configIn(dir));
        auto& cal = calendar::calendarOf(world);
        try {
            cal.claim();
            ADD_FAILURE() << "no error";
        } catch (const engine::DataError& e) {
            // Looks for the expected text anywhere in the message, since some cases give only its
            // later part.
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
        // The failed claim must not use up the day, or a broken file would cost the player a
        // reward.
        EXPECT_TRUE(cal.canClaimToday()) << "nothing was recorded";
        EXPECT_EQ(world.prefs().getInt(calendar::kClaimedDaysKey), 0);
    }
    write(table(days(12)));
    engine::World world(configIn(dir));
    EXPECT_EQ(calendar::calendarOf(world).rewards().size(), 12u) << "a fixed file reads";
}

// Runs the script to its end and parses each line of output as JSON, so output of any other form
// makes the parse throw. The whole output is shown if the exit status is not the expected one.
std::vector<engine::Json> drive(engine::World& world, const std::string& script, int expectedStatus = 0) {
    std::istringstream in(script);
    std::ostringstream out;
    EXPECT_EQ(driver::runScript(world, in, out), expectedStatus) << out.str();
    std::vector<engine::Json> lines;
    std::istringstream text(out.str());
    for (std::string line; std::getline(text, line);) lines.push_back(engine::Json::parse(line));
    return lines;
}

TEST_F(CalendarTest, DriverPrintsTheCalendarClaimsAndMovesItsDate) {
    auto lines = drive(world, "calendar open\ncalendar\ncalendar claim\ncalendar claim\ncalendar day +1\ncalendar\n"
                              "calendar claim\ncalendar day -1\ncalendar\n");
    // Nine commands give six answers: opening the calendar and the two date moves print nothing,
    // so lines[3] is the calendar after the first move.
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0]["calendar"], (engine::Json{{"open", true}, {"today", "2026-12-23"}, {"claimedDays", 0},
                                                  {"lastClaim", nullptr}, {"canClaim", true},
                                                  {"next", {{"day", 1}, {"value", 250}, {"sprite", "icon/coin"}}}}));
    EXPECT_EQ(lines[1]["claim"], (engine::Json{{"day", 1}, {"value", 250}, {"sprite", "icon/coin"}}));
    EXPECT_TRUE(lines[2]["claim"].is_null()) << "once a day";
    EXPECT_EQ(lines[3]["calendar"]["today"], "2026-12-24");
    EXPECT_EQ(lines[3]["calendar"]["lastClaim"], "2026-12-23");
    EXPECT_EQ(lines[4]["claim"]["day"], 2);
    EXPECT_EQ(lines[5]["calendar"]["today"], "2026-12-23");
    // The last claim was made on the 24th and the date is back on the 23rd, so nothing can be
    // claimed.
    EXPECT_EQ(lines[5]["calendar"]["canClaim"], false);
    // Claims made through the driver reach the same listeners as direct ones: two were granted and
    // one refused.
    EXPECT_EQ(paid.size(), 2u);

    // A bad argument ends the script with the failure status, and the reason is still printed as a
    // JSON line.
    lines = drive(world, "calendar day tomorrow\n", driver::kScriptFailed);
    EXPECT_EQ(lines[0]["error"], "calendar day takes a number of days such as +1 or -2, got \"tomorrow\"");
}

} // namespace
