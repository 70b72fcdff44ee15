// The real game in its window, driven by a script as a player would play it: the menu, the
// garage with a body colour previewed, and the city with the car bought in that colour. The
// pictures must show what the player sees: not blank, the previewed paint on the car, the HUD.
#include "platform/engine/registry.h"
#include "platform/ads/advert_creative.h"
#include "platform/window/service_overlays.h"
#include "tests/window/display/picture.h"
#include "tests/support/run_carcity.h"
#include "platform/engine/reflect.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <unistd.h>

namespace window::testing {
namespace {

namespace fs = std::filesystem;

// The hot pink of body texture 9 ("solid/#e8177f"): nothing else in the garage or the city has
// it, so pink pixels are paint. Shading darkens it, so the test is by hue, not by value.
bool pink(Rgb c) { return c.r > 90 && c.r > 2 * c.g + 20 && c.b > c.g + 15 && c.r > c.b; }

// A new player saves a name and is in the menu.
const std::string kNamedInTheMenu = R"(
await scene Garage_Scene
frames 1
type UIScripts.InputUserName "Ace Driver"
click #NameSaveButton
)";

struct GameRun {
    int status = -1;
    std::vector<engine::Json> answers;
    std::string out;
};

class GameScreens : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display: run under tests/window/with_xvfb.sh";
        dir = fs::temp_directory_path() / ("carcity-screens-" + std::to_string(getpid())) /
              ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    // CARCITY_KEEP_PICTURES=1 keeps the pictures for a look.
    void TearDown() override {
        if (!std::getenv("CARCITY_KEEP_PICTURES")) fs::remove_all(dir.parent_path());
    }
    GameRun play(const std::string& script, const std::string& options = "", const std::string& size = "--width 1280 --height 720") {
        std::ofstream(dir / "script.txt") << script;
        fs::remove(dir / "profile.db");
        const std::string command = "'" CARCITY_EXECUTABLE "' --profile '" + (dir / "profile.db").string() +
                                    "' " + size + " " + options + " --script '" + (dir / "script.txt").string() + "' 2>'" +
                                    (dir / "stderr.txt").string() + "'";
        GameRun r;
        const testsupport::Launch l = testsupport::runShell(command);
        r.out = l.out;
        r.status = l.status;
        std::istringstream lines(r.out);
        for (std::string line; std::getline(lines, line);) r.answers.push_back(engine::Json::parse(line));
        return r;
    }
    Picture picture(const std::string& name) const { return Picture(dir / (name + ".png")); }
    fs::path dir;
};

TEST_F(GameScreens, MenuGarageAndCityLookAsAPlayerSeesThem) {
    const std::string d = dir.string() + "/";
    const GameRun run = play(kNamedInTheMenu + R"(
wait 1
screenshot )" + d + R"(menu.png
get #PlayButton
click #GarageButton
wait 0.5
click #CustomiseButton
click #CategoryPaint
wait 0.5
screenshot )" + d + R"(garage.png
click #Body9
wait 0.5
screenshot )" + d + R"(garage-preview.png
get UIScripts.CarMaterials[0]
click #BuyCustomize
click #BodyBack
click #CategoryDone
click #CloseGarageButton
click #PlayButton
click #City1Button
await scene FreeCityMode1 20
wait 4.5
screenshot )" + d + R"(city.png
get #HomeButton
)");
    ASSERT_EQ(run.status, 0) << run.out;
    ASSERT_EQ(run.answers.size(), 3u) << run.out;
    EXPECT_EQ(run.answers[1]["value"]["mainTexture"], "solid/#e8177f") << "the preview is on the car's material";

    // The menu: a full picture, with the play button in its own colour.
    const Picture menu = picture("menu");
    ASSERT_EQ(menu.width(), 1280);
    ASSERT_EQ(menu.height(), 720);
    EXPECT_GT(menu.distinctColours(), 200) << "a scene, not a blank or flat picture";
    EXPECT_LT(menu.commonestShare(), 0.5);
    auto colourOf = [](const engine::Json& answer) {
        const auto& c = answer["value"]["color"];
        return Rgb{int(std::lround(c[0].get<double>() * 255)), int(std::lround(c[1].get<double>() * 255)),
                   int(std::lround(c[2].get<double>() * 255))};
    };
    EXPECT_GT(menu.count(near(colourOf(run.answers[0]), 3)), 10000) << "the play button";

    // The garage: previewing the pink body paints the car, beside the pink swatch already shown
    // (the paint panel stands in front of most of the car).
    const int before = picture("garage").count(pink);
    const int after = picture("garage-preview").count(pink);
    EXPECT_GT(after - before, 700) << before << " pink pixels before the preview, " << after << " after";

    // The city: the car in its bought paint in the lower middle, under the HUD.
    const Picture city = picture("city");
    EXPECT_GT(city.distinctColours(), 200);
    EXPECT_GT(city.count(pink, 320, 200, 960, 720), 4000) << "the pink car ahead of the camera"; // about 5,000 with the shaped body
    EXPECT_GT(city.count(near(colourOf(run.answers[2]), 3)), 3000) << "the HUD's garage button";
}

TEST_F(GameScreens, TheBannerTheCalendarAndARewardedVideoAreOnTheScreen) {
    const std::string d = dir.string() + "/";
    const GameRun run = play(kNamedInTheMenu + R"(
wait 4
screenshot )" + d + R"(menu.png
click #CalendarButton
frames 2
screenshot )" + d + R"(calendar.png
calendar close
click #Video750Button
wait 1
screenshot )" + d + R"(video.png
ad close
wait 0.5
screenshot )" + d + R"(after.png
)");
    ASSERT_EQ(run.status, 0) << run.out;
    namespace colours = overlay_colours;
    auto colour = [](const engine::Color& c) {
        return near(Rgb{int(std::lround(c.r * 255)), int(std::lround(c.g * 255)), int(std::lround(c.b * 255))}, 3);
    };
    // The banner across the top, 90 pixels high, in its advertiser's colour; the menu below it.
    const Picture menu = picture("menu");
    EXPECT_GT(menu.count(colour(ads::creative(0).sky), 0, 0, 1280, 90), 1280 * 90 / 2);
    EXPECT_EQ(menu.count(colour(ads::creative(0).sky), 0, 95, 1280, 720), 0);
    EXPECT_EQ(menu.count(colour(colours::dayToday)), 0);
    // (A shaded tyre may come out as dark as the backdrop in a pixel or two; a backdrop fills the screen.)
    EXPECT_LT(menu.count(colour(colours::advertBackdrop)), 100);

    // Twelve days: today's one gold tile, eleven to come, in the panel.
    const Picture calendar = picture("calendar");
    EXPECT_GT(calendar.count(colour(colours::dayToday)), 15000) << "today's tile";
    EXPECT_GT(calendar.count(colour(colours::dayLater)), 11 * 15000) << "the days to come";
    EXPECT_GT(calendar.count(colour(colours::calendarPanel)), 20000);
    EXPECT_GT(calendar.count(colour(colours::closeControl), 1100, 80, 1170, 150), 1500) << "its close control, top right";

    // The video: the screen dark around the advert's picture, its close control top right.
    const Picture video = picture("video");
    EXPECT_GT(video.count(colour(colours::advertBackdrop)), 1280 * 720 / 3);
    EXPECT_GT(video.count(colour(colours::closeControl), 1180, 20, 1260, 100), 3000);
    EXPECT_GT(video.distinctColours(), 60) << "the advert's own picture";
    EXPECT_LT(video.count(colour(colours::advertBackdrop), 320, 160, 960, 520), 1000) << "the picture in the middle";

    // Closed: the menu is back.
    EXPECT_LT(picture("after").count(colour(colours::advertBackdrop)), 1000);
}

// The scene drawn at a lower resolution looks like the full one: the same picture when both are
// seen in blocks of 16 x 16 pixels, and the UI on top as sharp as ever.
TEST_F(GameScreens, TheSceneAtALowerResolutionLooksTheSame) {
    const std::string d = dir.string() + "/";
    auto shots = [&](const std::string& label) {
        return kNamedInTheMenu + R"(
wait 1
screenshot )" + d + "menu-" + label + R"(.png
click #PlayButton
click #City1Button
await scene FreeCityMode1 20
key w down
wait 2
screenshot )" + d + "city-" + label + R"(.png
)";
    };
    ASSERT_EQ(play(shots("full"), "--render-scale 1").status, 0);
    ASSERT_EQ(play(shots("half"), "--render-scale 0.5").status, 0);
    struct Screen {
        std::string name;
        int x0, y0, x1, y1; // a stretch of opaque UI: the menu's top bar, the city's garage button
    };
    for (const Screen& screen : {Screen{"menu", 0, 0, 1280, 28}, Screen{"city", 24, 68, 120, 102}}) {
        const Picture full = picture(screen.name + "-full"), half = picture(screen.name + "-half");
        ASSERT_EQ(half.width(), full.width());
        ASSERT_EQ(half.height(), full.height());
        constexpr int kBlock = 16;
        std::vector<int> differences;
        for (int y = 0; y + kBlock <= full.height(); y += kBlock)
            for (int x = 0; x + kBlock <= full.width(); x += kBlock) {
                const Rgb a = full.mean(x, y, x + kBlock, y + kBlock), b = half.mean(x, y, x + kBlock, y + kBlock);
                differences.push_back(std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)}));
            }
        std::sort(differences.begin(), differences.end());
        EXPECT_LE(differences[differences.size() / 2], 2) << screen.name << ": the median block";
        EXPECT_LE(differences[differences.size() * 95 / 100], 12) << screen.name << ": the 95th percentile block";
        // Texts and icons of the UI are drawn at full resolution either way.
        int same = 0, all = 0;
        for (int y = screen.y0; y < screen.y1; ++y)
            for (int x = screen.x0; x < screen.x1; ++x, ++all) {
                const Rgb a = full.at(x, y), b = half.at(x, y);
                same += std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)}) <= 6;
            }
        EXPECT_GT(double(same) / all, 0.97) << screen.name << ": the UI";
    }
}

// Looking straight up from above the city: a bright blue sky at midday and a dark one at
// midnight, when the sun has gone round under the city. And a building's side seen from the
// street: some of its windows lit at midnight, none at midday.
TEST_F(GameScreens, TheSkyDarkensAndWindowsLightUpAtMidnight) {
    const std::string d = dir.string() + "/";
    const std::string sky = "set \"#Main Camera\".position [15,60,-170]\nset \"#Main Camera\".eulerAngles [-70,0,0]\nframes 2\n";
    // Across the street from the tower block west of the start, above the street lamps.
    const std::string facade = "set \"#Main Camera\".position [15,14,-147.5]\nset \"#Main Camera\".eulerAngles [-10,-90,0]\nframes 2\n";
    const GameRun run = play(kNamedInTheMenu + R"(
click #PlayButton
click #City1Button
await scene FreeCityMode1 20
# past the advert shown on the way in
wait 6
set "#Main Camera:CarSmoothFollow".enabled false
)" + sky + "screenshot " + d + "midday.png\n" + facade + "screenshot " + d + "midday-facade.png\n" + R"(
# from 50 degrees above the horizon round to 270, straight under the city
set SunCycle.dayLength 4
wait 2.45
set SunCycle.dayLength 0
)" + facade + "screenshot " + d + "midnight-facade.png\n" + sky + "screenshot " + d + R"(midnight.png
get SunCycle.angle
set "#Main Camera:CarSmoothFollow".enabled true
wait 1
)" + "screenshot " + d + "midnight-car.png\n");
    ASSERT_EQ(run.status, 0) << run.out;
    ASSERT_EQ(run.answers.size(), 1u) << run.out;
    EXPECT_NEAR(run.answers[0]["value"].get<double>(), 274.5, 3);
    // The middle of the screen, clear of the HUD and the task panel (above the city, so no
    // lamp reaches it).
    const Rgb day = picture("midday").mean(320, 260, 960, 460), night = picture("midnight").mean(320, 260, 960, 460);
    EXPECT_GT(day.r + day.g + day.b, 3 * 100) << day.r << " " << day.g << " " << day.b;
    EXPECT_GT(day.b, day.r + 80) << "a blue sky";
    EXPECT_LT(night.r + night.g + night.b, 3 * 25) << night.r << " " << night.g << " " << night.b;
    // Warm light in the windows, between the HUD's panels.
    auto litWindows = [&](const char* name) {
        return picture(name).count([](Rgb c) { return c.r > 170 && c.g > 120 && c.b < c.r - 50; }, 160, 120, 1040, 540);
    };
    const int region = (1040 - 160) * (540 - 120);
    EXPECT_GT(litWindows("midnight-facade"), region / 30);
    EXPECT_LT(litWindows("midday-facade"), region / 1000);
    // Behind the car at midnight its tail lamps glow red (they were black but for the brakes).
    const int red = picture("midnight-car").count([](Rgb c) { return c.r > 110 && c.g < 60 && c.b < 60; }, 440, 330, 840, 520);
    EXPECT_GT(red, 150) << "lit tail lamps";
}

// The red muscle car on the garage stand: the stand's lights put a bright highlight on its paint,
// and it travels across the body as the stand turns.
TEST_F(GameScreens, TheGarageLightsShineOnThePaintAsTheStandTurns) {
    const std::string d = dir.string() + "/";
    const GameRun run = play(kNamedInTheMenu + R"(
click #GarageButton
click #CarButton3
wait 1.5
screenshot )" + d + R"(turn1.png
wait 1.5
screenshot )" + d + R"(turn2.png
)");
    ASSERT_EQ(run.status, 0) << run.out;
    // Paint near white but still reddish: the highlight, not the white placard or the walls.
    auto shine = [](Rgb c) { return c.r > 225 && c.g < c.r - 35 && c.b < c.r - 15; };
    struct Spot {
        int count = 0;
        double x = 0, y = 0;
    };
    auto spot = [&](const char* name) {
        const Picture p = picture(name);
        Spot s;
        for (int y = 160; y < 540; ++y)
            for (int x = 320; x < 950; ++x)
                if (shine(p.at(x, y))) {
                    ++s.count;
                    s.x += x;
                    s.y += y;
                }
        if (s.count) s.x /= s.count, s.y /= s.count;
        return s;
    };
    const Spot a = spot("turn1"), b = spot("turn2");
    EXPECT_GT(a.count, 40);
    EXPECT_GT(b.count, 40);
    EXPECT_GT(std::hypot(a.x - b.x, a.y - b.y), 15) << "(" << a.x << ", " << a.y << ") then (" << b.x << ", " << b.y << ")";
}

// What lies where on the screen at the three common window sizes of one shape: the panels and
// buttons a player reads must not lie over one another or off the screen.
TEST_F(GameScreens, NoControlLiesOverAnotherAtAnyWindowSize) {
    struct Box {
        double x0, y0, x1, y1;
        bool overlaps(const Box& o) const { return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1; }
        bool within(const Box& o) const { return x0 >= o.x0 && y0 >= o.y0 && x1 <= o.x1 && y1 <= o.y1; }
    };
    const std::vector<std::string> names = {
        "NamePanel", "Title",                                                   // a new player's name dialog
        "SettingsPanel", "MissionPanel", "TopBar",                              // the menu's panels
        "ProfileClose", "AvatarPrice4", "AvatarPrice5", "AvatarPrice6", "AvatarPrice7", // the avatar picker
        "SuspensionPanel", "CloseGarageButton", "CategoryDone", "CustomizeCategories", "FrontSuspensionValue",
        "CarSelectPanel", "BodyPanel",
        "TouchButtons",                                                         // before any touch
        "TouchButtons", "SirenButton", "Nitro", "ResetButton", "MiniMap",       // the police car's HUD after one
        "CurrentPoint_Text", "MissionCanvas", "RpmText", "Revs"};
    auto gets = [&](size_t from, size_t to) {
        std::string out;
        for (size_t i = from; i < to; ++i) out += "get #" + names[i] + "\n";
        return out;
    };
    const std::string script = "await scene Garage_Scene\nframes 1\n" + gets(0, 2) + R"(type UIScripts.InputUserName "Ace Driver"
click #NameSaveButton
click #SettingsButton
)" + gets(2, 3) + "click #SettingsBack\nclick #MissionButton\n" + gets(3, 5) + R"(click #MissionClose
click #ProfileButton
)" + gets(5, 10) + R"(click #ProfileClose
click #GarageButton
click #CustomiseButton
click #CategorySuspension
)" + gets(10, 17) + R"(click #SuspensionBack
click #CategoryDone
click #CloseGarageButton
pref set int CurrentCar 12
click #PlayButton
click #City2Button
await scene FreeCityMode2 20
wait 1
)" + gets(17, 18) + "touch down 0 2 2\nframes 2\ntouch up 0\nframes 1\n" + gets(18, names.size());
    for (auto [width, height] : {std::pair{1280, 720}, std::pair{1920, 1080}, std::pair{960, 540}}) {
        SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
        const GameRun run = play(script, "", "--width " + std::to_string(width) + " --height " + std::to_string(height));
        ASSERT_EQ(run.status, 0) << run.out;
        ASSERT_EQ(run.answers.size(), names.size()) << run.out;
        std::map<std::string, Box> at;
        std::map<std::string, engine::Json> state;
        for (size_t i = 0; i < names.size(); ++i) {
            const engine::Json& v = run.answers[i]["value"];
            state[names[i]] = v;
            ASSERT_TRUE(v.contains("rect")) << names[i];
            const auto& r = v["rect"];
            at[names[i]] = {r[0].get<double>(), r[1].get<double>(), r[0].get<double>() + r[2].get<double>(), r[1].get<double>() + r[3].get<double>()};
        }
        const Box screen{0, 0, double(width), double(height)};
        EXPECT_TRUE(at["Title"].within(at["NamePanel"])) << "the name dialog hides the title behind it";
        for (const char* panel : {"SettingsPanel", "MissionPanel"}) {
            EXPECT_FALSE(at[panel].overlaps(at["TopBar"])) << panel;
            EXPECT_EQ(state[panel]["color"][3], 1.0) << panel << " is opaque";
        }
        for (const char* price : {"AvatarPrice4", "AvatarPrice5", "AvatarPrice6", "AvatarPrice7"})
            EXPECT_FALSE(at["ProfileClose"].overlaps(at[price])) << "CLOSE over an avatar's price";
        for (const char* panel : {"SuspensionPanel", "BodyPanel", "CarSelectPanel"})
            EXPECT_FALSE(at[panel].overlaps(at["CloseGarageButton"])) << panel << " over the garage's BACK";
        EXPECT_TRUE(at["CategoryDone"].within(at["CustomizeCategories"]));
        EXPECT_FALSE(at["SuspensionPanel"].overlaps(at["CustomizeCategories"]));
        EXPECT_LT(at["SuspensionPanel"].y1, height * 0.5) << "the car in view above the suspension panel";
        EXPECT_TRUE(at["CustomizeCategories"].within(screen));
        EXPECT_EQ(state["FrontSuspensionValue"]["text"], "5 cm") << "the slider's value beside it";
        EXPECT_FALSE(run.answers[17]["value"]["active"].get<bool>()) << "no touch controls on a desktop before a touch";
        EXPECT_TRUE(run.answers[18]["value"]["active"].get<bool>()) << "the touch controls once a finger touches";
        for (const char* other : {"Nitro", "ResetButton", "MiniMap"})
            EXPECT_FALSE(at["SirenButton"].overlaps(at[other])) << "SIREN over " << other;
        EXPECT_FALSE(at["CurrentPoint_Text"].overlaps(at["MissionCanvas"])) << "the drift label under the task panel";
        EXPECT_FALSE(at["RpmText"].overlaps(at["Revs"])) << "the revs figure on its bar";
    }
}

TEST_F(GameScreens, AScreenshotAtTheEndAndOneThatCannotBeWritten) {
    // --screenshot photographs the window once the script has run.
    std::ofstream(dir / "script.txt") << "await scene Garage_Scene\nwait 0.5\n";
    const std::string command = "'" CARCITY_EXECUTABLE "' --profile :memory: --script '" + (dir / "script.txt").string() +
                                "' --screenshot '" + (dir / "end.png").string() + "' >/dev/null 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0);
    EXPECT_GT(picture("end").distinctColours(), 200);

    const GameRun bad = play("screenshot /nonexistent/folder/shot.png\n");
    EXPECT_EQ(bad.status, 2);
    ASSERT_EQ(bad.answers.size(), 1u);
    EXPECT_NE(bad.answers[0]["error"].get<std::string>().find("/nonexistent/folder/shot.png"), std::string::npos);
}

} // namespace
} // namespace window::testing
