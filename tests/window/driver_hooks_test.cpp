// The driver's part of the window: every frame a script advances is handed to the window,
// closing the window ends the script as `quit` would, and `screenshot` needs a window.
#include "platform/driver/driver.h"
#include "tests/window/window_world.h"

#include <sstream>

namespace window::testing {
namespace {

struct Hooks : WindowWorld, ::testing::Test {
    std::ostringstream out;
    // Runs one script against the fixture's world and gives back the driver's exit status. Answers
    // pile up in `out`, so a test that ran two scripts would find both sets there.
    int run(const std::string& script, const driver::DriverOptions& options) {
        std::istringstream in(script);
        return driver::runScript(world, in, out, options);
    }
};

TEST_F(Hooks, EveryFrameAScriptAdvancesIsShownAndAScreenshotGoesToTheWindow) {
    driver::DriverOptions options;
    int shown = 0;
    std::vector<std::string> shots;
    options.frameShown = [&](engine::World& w) {
        // The hook must be handed the very world the script runs in, not another one.
        EXPECT_EQ(&w, &world);
        ++shown;
        return true;
    };
    options.screenshot = [&](engine::World&, const std::string& path) { shots.push_back(path); };
    // The quotes keep a path with a space in one piece, and they are gone by the time the hook
    // receives it.
    EXPECT_EQ(run("frames 3\nwait 0.05\nscreenshot \"shots/the menu.png\"\n", options), 0) << out.str();
    EXPECT_EQ(shown, 6) << "three frames, then three more for 0.05 s at 60 a second";
    EXPECT_EQ(shots, std::vector<std::string>{"shots/the menu.png"});
    EXPECT_EQ(out.str(), "") << "a screenshot only acts";
}

TEST_F(Hooks, ClosingTheWindowEndsTheScriptAsQuitDoes) {
    driver::DriverOptions options;
    int shown = 0;
    // True for the first frame and false for the second: the false is how the window tells the
    // driver that it was closed, with eight of the ten frames still to go.
    options.frameShown = [&](engine::World&) { return ++shown < 2; };
    EXPECT_EQ(run("frames 10\nscene\n", options), 0);
    EXPECT_EQ(shown, 2) << "no frame after the window closed";
    EXPECT_EQ(out.str(), "") << "nor any later command";
}

TEST_F(Hooks, HeadlessAScreenshotIsAnErrorThatSaysWhy) {
    // The first line succeeds, so the reported line number must be 2, counted from one. The empty
    // options leave the screenshot hook unset, which is what being headless means to the driver.
    EXPECT_EQ(run("frames 1\nscreenshot shot.png\nscene\n", {}), driver::kScriptFailed);
    const engine::Json answer = engine::Json::parse(out.str());
    EXPECT_EQ(answer["line"], 2);
    EXPECT_NE(answer["error"].get<std::string>().find("screenshot needs the game window"), std::string::npos) << out.str();
}

} // namespace
} // namespace window::testing
