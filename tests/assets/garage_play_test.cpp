// "Garage_Scene" played as a player would, through the driver's clicks on its real buttons:
// the garage closed from inside a panel, suspension kept across browsing, sound after a video,
// the mission board in the menu, balances at their limit and the fuel gauge.
#include "tests/assets/scene_world.h"

#include "platform/driver/driver.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <sstream>

namespace scenes_testing {
namespace {

using engine::Json;

// Drives the garage scene through the same text commands for every test: run() sends them and
// parses what they print, get() reads one value, and money() looks straight into the stored
// profile.
class GaragePlay : public ::testing::Test {
protected:
    // A named profile in the menu, past its loading picture.
    void SetUp() override {
        // The scene is loaded a second time once the name is stored, because its start-up has to
        // find the named profile already there.
        world = worldIn("Garage_Scene", 1);
        world->prefs().setInt("UserNamePanel", 1);
        world->prefs().setString("UserName", "Ace Driver");
        world->loadSceneNow("Garage_Scene");
        run("wait 4.5");
    }
    // Runs driver lines; the answers, one per printed line. A script error fails the test.
    std::vector<Json> run(const std::string& script) {
        // A failed status is recorded without stopping the helper, so the caller still receives
        // whatever was printed before the error.
        std::istringstream in(script);
        std::ostringstream out;
        const int status = driver::runScript(*world, in, out);
        EXPECT_EQ(status, 0) << out.str();
        std::vector<Json> answers;
        std::istringstream lines(out.str());
        for (std::string line; std::getline(lines, line);) answers.push_back(Json::parse(line));
        return answers;
    }
    // at(0) throws if the command printed nothing, so a missing answer ends the test instead of
    // passing as an empty value.
    Json get(const std::string& address) { return run("get " + address).at(0)["value"]; }
    int money() { return world->prefs().getInt("MoneyDolar"); }

    std::unique_ptr<engine::World> world;
};

TEST_F(GaragePlay, ClosingTheGarageFromAPaintPanelClosesThePanelAndItsPurchase) {
    world->prefs().setInt("MoneyDolar", 5000);
    // The saved paint is read first, as the test must show that previewing another one leaves it
    // unchanged.
    const Json paint = world->prefs().getInt("Araba0");
    // The garage is closed straight from the paint panel, with a paint previewed but not bought,
    // and then opened again. The checks look at this second opening, where leftovers of the first
    // would show.
    run("click #GarageButton\nclick #CustomiseButton\nclick #CategoryPaint\nclick #Body9\nclick #CloseGarageButton\n"
        "frames 1\nclick #GarageButton\nframes 1");
    EXPECT_FALSE(get("#BuyCustomize")["active"]) << "nothing previewed is for sale";
    EXPECT_FALSE(get("#Body9")["active"]) << "the paint panel is shut";
    EXPECT_FALSE(get("#CategoryPaint")["active"]);
    EXPECT_TRUE(get("#CarButton1")["active"]) << "the car list is back";
    EXPECT_TRUE(get("#CustomiseButton")["active"]);
    EXPECT_EQ(money(), 5000);
    EXPECT_EQ(world->prefs().getInt("Araba0"), paint);
    // The saved number is turned into text to form the index, so a paint of 3 is compared with
    // Carbodytexture[3].
    EXPECT_EQ(get("UIScripts.CarMaterials[0]")["mainTexture"], get("UIScripts.Carbodytexture[" + paint.dump() + "]"))
        << "the car shows its saved paint";
}

TEST_F(GaragePlay, ASuspensionSetBeforeBrowsingIsStoredWhenTheGarageCloses) {
    // Car 0's slider is moved, then the player browses to car 1 and back before closing, so the
    // setting has to survive the change of car. The slider's 0.45 is stored as 0.15.
    run("click #GarageButton\nclick #CustomiseButton\nclick #CategorySuspension\n"
        "set #FrontSuspension.value 0.45\ncall UIScripts SuspansiyonSliderOn FrontSuspension\n"
        "click #CategoryDone\nclick #CarButton1\nclick #CarButton0\nclick #CloseGarageButton");
    EXPECT_NEAR(world->prefs().getFloat("Car0_FrontSuspensionsDistance"), 0.15f, 1e-5f);
    EXPECT_NEAR(world->prefs().getFloat("Car0_RearSuspensionsDistance"), 0.05f, 1e-5f) << "the untouched axle keeps its travel";
}

TEST_F(GaragePlay, SoundComesBackAfterAVideoOnlyWhenTheSettingsHaveItOn) {
    for (const bool soundOn : {true, false}) {
        SCOPED_TRACE(soundOn);
        // The setting is made with the real buttons before the video starts. One frame lets the
        // video come up, and two more after its end let the result arrive and the sound be set.
        run(std::string("click #SettingsButton\nclick ") + (soundOn ? "#SoundOn" : "#SoundOff") +
            "\nclick #SettingsBack\nclick #Video750Button\nframes 1\nad complete\nframes 2");
        EXPECT_EQ(run("status").at(0)["status"]["soundPaused"], !soundOn);
        run("click #Video750Button\nframes 1\nad close\nframes 2");
        EXPECT_EQ(run("status").at(0)["status"]["soundPaused"], !soundOn) << "a video closed early";
    }
}

TEST_F(GaragePlay, TheTimeMissionReachedInTheMenuCanBeClaimedThere) {
    run("click #MissionButton\nframes 1");
    EXPECT_FALSE(get("#Mission1")["interactable"]);
    // The countdown is cut to 0.05 s, so the 0.2 s wait carries it past its end while the menu
    // stays open.
    run("set Mission_System.countdownTo 0.05\nwait 0.2");
    EXPECT_EQ(world->prefs().getInt("MissionTime"), 1);
    EXPECT_TRUE(get("#Mission1")["interactable"]) << "without a restart of the menu";
    const int before = money();
    run("click #Mission1");
    EXPECT_EQ(money(), before + 1000);
}

TEST_F(GaragePlay, PaymentsStopAtTheLargestBalance) {
    // This is the largest value a signed 32-bit int can hold; adding to it without a limit would
    // overflow.
    constexpr int kLargest = 2147483647;
    // The balance starts 647 below the limit, so a payment larger than that has to be cut off
    // there.
    world->prefs().setInt("MoneyDolar", 2147483000);
    run("click #Video750Button\nframes 1\nad complete\nframes 2");
    EXPECT_EQ(money(), kLargest);
    // Gold starts 2 below its limit for the same check on the second currency.
    world->prefs().setInt("Gold", kLargest - 2);
    run("click #VideoGoldButton\nframes 1\nad complete\nframes 2");
    EXPECT_EQ(world->prefs().getInt("Gold"), kLargest);
    // The rocket pack pays gold and rockets.
    world->prefs().setInt("RocketGame", kLargest);
    // The pack costs 20000 money, which is still deducted in full, while gold and rockets are
    // already at their limit and stay there.
    run("click #GarageButton\nclick #BuyRocketButton");
    EXPECT_EQ(world->prefs().getInt("RocketGame"), kLargest);
    EXPECT_EQ(world->prefs().getInt("Gold"), kLargest);
    EXPECT_EQ(money(), kLargest - 20000);
    // Mission rewards and the calendar.
    world->prefs().setInt("MissionGoldGame", 1);
    // The purchase above lowered the balance, so it is filled up again before the rewards are
    // tried.
    world->prefs().setInt("MoneyDolar", kLargest);
    run("click #CloseGarageButton\nclick #MissionButton\nframes 1\nclick #Mission6\ncalendar claim");
    EXPECT_EQ(money(), kLargest);
}

TEST_F(GaragePlay, TheCalendarClosesWhenACityLoads) {
    run("click #CalendarButton\nframes 1");
    EXPECT_TRUE(run("calendar").at(0)["calendar"]["open"]);
    // The city load is started through the script's own method, and the script then waits for the
    // scene, so the checks below see the city and not the menu.
    run("call UIScripts OpenSceene FreeCityMode1\nawait scene FreeCityMode1 20");
    EXPECT_FALSE(run("calendar").at(0)["calendar"]["open"]);
    EXPECT_FALSE(run("ad").at(0)["ad"]["banner"]["shown"]) << "the menu's banner stays in the menu";
}

// The fractional levels lie between the whole numbers where one band ends and the next begins: 25
// still shows picture 0 and 25.5 already shows picture 1. Levels outside the range take the
// nearest end, so -1 gives picture 0 and 100.5 gives picture 3.
TEST_F(GaragePlay, TheFuelGaugeHasAPictureForEveryLevel) {
    struct Case { float fuel; int band; };
    for (const Case& c : {Case{25, 0}, Case{25.5f, 1}, Case{50.5f, 2}, Case{75.9f, 3}, Case{-1, 0}, Case{100.5f, 3}}) {
        world->prefs().setFloat("FuelCapacity", c.fuel);
        // Loading the scene anew makes the gauge pick its picture from the fuel just stored.
        world->loadSceneNow("Garage_Scene");
        run("frames 1");
        EXPECT_EQ(get("UIScripts.FuelImage")["sprite"], get("UIScripts.FuelSprite[" + std::to_string(c.band) + "]")) << c.fuel;
    }
}

} // namespace
} // namespace scenes_testing
