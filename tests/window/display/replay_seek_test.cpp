// A replay watched in the window: a click on the playback bar and the keys seek, forwards by
// simulating on, backwards from the run's start, and land where the recorded run was.
#include "app/runtime/replay_session.h"
#include "platform/replay/replay_recorder.h"
#include "platform/window/playback_bar.h"
#include "tests/support/run_carcity.h"
#include "tests/window/display/sdl_events.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

namespace window::testing {
namespace {

void clickAt(float x, float y) {
    pushMouse(SDL_MOUSEBUTTONDOWN, int(x), int(y));
    pushMouse(SDL_MOUSEBUTTONUP, int(x), int(y));
}

void press(SDL_Keycode key) { pushKey(SDL_KEYDOWN, key); }

TEST(ReplaySeek, TheBarSeeksForwardsAndBackAndLandsOnTheRecordedPose) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display: run under tests/window/with_xvfb.sh";
    testsupport::TempDir dir("replay-seek");
    dir.write("drive.txt", "await scene Garage_Scene\ncall UIScripts OpenSceene FreeCityMode1\nawait scene FreeCityMode1\n"
                           "axis Vertical 1\nwait 8\naxis Horizontal 1\nwait 6\n");
    const testsupport::Launch record =
        testsupport::runCarcity(CARCITY_EXECUTABLE, dir, "--headless --profile :memory: --width 640 --height 360 --script '" +
                                                             (dir / "drive.txt").string() + "' --record '" + (dir / "drive.replay").string() + "'");
    ASSERT_EQ(record.status, 0) << record.err;

    std::ostringstream printed;
    runtime::ReplaySession session((dir / "drive.replay").string(), {}, printed);
    const replay::Replay& recorded = session.player().replay();
    WindowOptions options;
    options.width = recorded.header.width;
    options.height = recorded.header.height;
    options.vsync = false;
    options.openUrls = false;
    GameWindow window(options);
    window.attach(session.world());
    replay::Playback playback(session);
    PlaybackBar bar(playback);
    window.setLayer(&bar);
    const engine::Vec2 screen = window.drawableSize();
    const engine::Rect2D track = PlaybackBar::track(screen);
    const uint64_t last = playback.lastFrame();
    ASSERT_GT(last, 14 * 60u);

    // Three quarters along the bar: simulated on from the start, nothing of it printed again.
    clickAt(track.min.x + 0.75f * track.size.x, screen.y - track.center().y);
    ASSERT_TRUE(watchStep(window, playback, bar, 0));
    const double framesPerPixel = double(last) / track.size.x;
    EXPECT_NEAR(double(playback.frame()), 0.75 * double(last), framesPerPixel + 1);
    EXPECT_TRUE(printed.str().empty());

    // Back to the start and on by two steps of five seconds: a fresh world, at the recorded pose.
    press(SDLK_HOME);
    press(SDLK_RIGHT);
    press(SDLK_RIGHT);
    ASSERT_TRUE(watchStep(window, playback, bar, 0));
    ASSERT_EQ(playback.frame(), uint64_t(10 * recorded.header.fps));
    EXPECT_EQ(playback.world().time().frameCount(), playback.frame()) << "a seek backwards starts the run again in a fresh world";
    const replay::Event* checkpoint = nullptr;
    for (const replay::Event& e : recorded.events)
        if (e.kind == replay::EventKind::Checkpoint && e.frame == playback.frame()) checkpoint = &e;
    ASSERT_NE(checkpoint, nullptr);
    const replay::Checkpoint here = replay::takeCheckpoint(playback.world(), recorded.header.balanceKeys);
    ASSERT_TRUE(here.hasCar);
    EXPECT_EQ(here, checkpoint->checkpoint) << here.describe(recorded.header.balanceKeys) << " vs "
                                            << checkpoint->checkpoint.describe(recorded.header.balanceKeys);

    // Played on at 8x to the end, every checkpoint holds.
    for (int i = 0; i < 3; ++i) press(SDLK_RIGHTBRACKET);
    press(SDLK_SPACE);
    for (int i = 0; i < 200 && !playback.ended(); ++i) ASSERT_TRUE(watchStep(window, playback, bar, 0.1));
    EXPECT_EQ(playback.speed(), 8);
    EXPECT_TRUE(playback.ended());
    EXPECT_FALSE(playback.mismatch());
    window.setLayer(nullptr);
}

} // namespace
} // namespace window::testing
