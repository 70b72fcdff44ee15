// A run played the way the window plays it, frame lengths from the wall clock and the player's
// keys between frames, recorded in process and played back.
#include "app/runtime/replay_session.h"
#include "platform/replay/replay_recorder.h"
#include "tests/replay/replay_support.h"

#include <sstream>

namespace replay::testing {
namespace {

TEST(ReplayFrames, UnevenFramesAndKeysBetweenThemReplayToTheBit) {
    testsupport::TempDir dir("replay-frames");
    Header header;
    header.gameVersion = gameVersion();
    header.fps = 60;
    header.checkpointFrames = 60;
    header.date = "2027-01-02";
    header.balanceKeys = {"MoneyDolar"};
    Recorder recorder(header);
    {
        runtime::GameOptions options;
        options.prepare = [&](engine::World& w) {
            runtime::prepareReplayWorld(w, header);
            recorder.attach(w);
        };
        runtime::GameSession session(options);
        driver::DriverOptions d;
        d.lineRuns = [&](const std::string& line) { recorder.lineRuns(line); };
        std::ostringstream out;
        std::istringstream toCity("await scene Garage_Scene\ncall UIScripts OpenSceene FreeCityMode1\nawait scene FreeCityMode1\n");
        ASSERT_EQ(driver::runScript(session.world(), toCity, out, d), 0) << out.str();
        // Frames of 12 to 21 ms, as a window's are, with the throttle and steering keys.
        engine::World& w = session.world();
        for (int i = 0; i < 600; ++i) {
            if (i == 10) w.input().setKey("w", true);
            if (i == 200) w.input().setKey("d", true);
            if (i == 380) w.input().setKey("d", false);
            w.frame(0.012 + 0.001 * (i % 10));
        }
        recorder.finish(0);
        recorder.detach();
        recorder.save((dir / "uneven.replay").string(), std::nullopt);
    }
    const Replay r = readBack(dir / "uneven.replay");
    size_t uneven = 0;
    for (const Event& e : r.events) uneven += e.kind == EventKind::FrameTime;
    EXPECT_GE(uneven, 600u);
    ASSERT_GE(checkpoints(r), 9u);

    std::ostringstream printed;
    runtime::ReplaySession session((dir / "uneven.replay").string(), {}, printed);
    session.player().runToEnd();
    EXPECT_FALSE(session.player().mismatch()) << session.player().mismatch()->recorded << " vs " << session.player().mismatch()->replayed;
    EXPECT_EQ(session.player().frame(), r.lastFrame());
}

} // namespace
} // namespace replay::testing
