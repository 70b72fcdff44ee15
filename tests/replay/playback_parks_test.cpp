// Seeking a long replay from the runs kept parked every few minutes: the run a seek takes over
// is at the recorded pose, a kept run used up is made again, and what the watched run prints
// after a seek is printed once.
#include "app/runtime/replay_session.h"
#include "platform/replay/replay_recorder.h"
#include "tests/replay/replay_support.h"

#include <sstream>

namespace replay::testing {
namespace {

// Records a long scripted drive in a separate run, opens the file in a session and seeks about in
// it, comparing a checkpoint taken from the live world with the one recorded at the same frame.
// The lookup here wants an exact frame and gives null otherwise, so seek targets must fall on
// recorded checkpoints; its pointer is into the Replay and lives only as long. Parks are filled
// before the first seek and again after each one, and the run's printed text is compared at the
// end.
const Checkpoint* recordedAt(const Replay& r, uint64_t frame) {
    for (const Event& e : r.events)
        if (e.kind == EventKind::Checkpoint && e.frame == frame) return &e.checkpoint;
    return nullptr;
}

TEST(PlaybackParks, SeeksStartFromTheNearestParkedRunAndLandOnTheRecordedPose) {
    testsupport::TempDir dir("replay-parks");
    // The wait of 660 is 11 * 60 seconds, enough to pass the park at 10 minutes. The last command
    // prints a line after every seek target, which the final check needs.
    dir.write("drive.txt", "await scene Garage_Scene\ncall UIScripts OpenSceene FreeCityMode1\nawait scene FreeCityMode1\n"
                           "axis Vertical 1\naxis Horizontal 0.5\nwait 660\npref get int MoneyDolar\n");
    const Launch made = carcity(dir, "--headless --profile :memory: --script " + quoted(dir / "drive.txt") + " --record " +
                                         quoted(dir / "drive.replay"));
    ASSERT_EQ(made.status, 0) << made.err;

    std::ostringstream printed;
    runtime::ReplaySession session((dir / "drive.replay").string(), {}, printed);
    Playback playback(session);
    const Replay& recorded = session.player().replay();
    const auto minute = uint64_t(60 * recorded.header.fps);
    ASSERT_GT(playback.lastFrame(), 11 * minute);
    while (!playback.keepPlaces(std::chrono::seconds(10))) {
    }

    // The half minutes put a target past its park, so the run taken over still has 30 seconds to
    // play. At 30 frames a second, 10.5 minutes would be frame 18900.
    struct Seek {
        uint64_t to;
        const char* what;
    } seeks[] = {
        {uint64_t(10.5 * double(minute)), "forwards past the park at 10 minutes"},
        {uint64_t(5.5 * double(minute)), "back to the park at 5 minutes"},
        {2 * minute, "back before every park: from the start"},
        {uint64_t(10.5 * double(minute)), "forwards again, from the 10-minute park made again"},
    };
    for (const Seek& s : seeks) {
        const uint64_t world = playback.worldNumber();
        playback.seek(s.to);
        EXPECT_NE(playback.worldNumber(), world) << s.what << ": another run took over";
        ASSERT_EQ(playback.frame(), s.to) << s.what;
        EXPECT_EQ(playback.world().time().frameCount(), s.to) << s.what;
        const Checkpoint* want = recordedAt(recorded, s.to);
        ASSERT_NE(want, nullptr);
        // The same keys as in the recording, so the balances line up when the two checkpoints are
        // compared.
        const Checkpoint here = takeCheckpoint(playback.world(), recorded.header.balanceKeys);
        EXPECT_EQ(here, *want) << s.what << ": " << here.describe(recorded.header.balanceKeys);
        // A seek uses up the park it starts from. Without this the last seek would not find the
        // 10-minute park that the first one took.
        while (!playback.keepPlaces(std::chrono::seconds(10))) {
        }
    }
    EXPECT_TRUE(printed.str().empty()) << "seeking prints nothing";
    session.player().runToEnd();
    EXPECT_FALSE(playback.mismatch());
    // Searching from size - 2 steps over the final newline: in "a\nb\n" it finds the one at index
    // 1, and the text from index 2 is "b\n".
    const std::string lastLine = made.out.substr(made.out.rfind('\n', made.out.size() - 2) + 1);
    EXPECT_EQ(printed.str(), lastLine) << "the watched run prints, once, what the run printed after the seek";
}

} // namespace
} // namespace replay::testing
