// Recording real runs of the game and playing them back headless: the city road repeats to the
// bit, a run that does not is caught at its first differing checkpoint, and a failing or crashing
// run leaves its replay behind.
#include "tests/replay/replay_support.h"
#include "tests/support/child_process.h"

#include <chrono>
#include <thread>

namespace replay::testing {
namespace {

class ReplayRun : public ::testing::Test {
protected:
    testsupport::TempDir dir{"replay"};
};

// The city road (drifts, a crash, a pickup, a speed camera, the scene changes to the city and
// home), a little more driving, and a restart on the same profile file.
std::string cityMinute() {
    return slurp(CARCITY_SOURCE_DIR "/examples/city_road.txt") +
           "\nload FreeCityMode1\nframes 1\naxis Vertical 1\nwait 15\nrestart\nawait scene Garage_Scene\npref get int MoneyDolar\n";
}

TEST_F(ReplayRun, ACityMinuteWithARestartReplaysWithEveryCheckpointEqual) {
    dir.write("city.txt", cityMinute());
    const Launch made = carcity(dir, "--headless --profile " + quoted(dir / "profile.db") + " --script " + quoted(dir / "city.txt") +
                                         " --record " + quoted(dir / "city.replay"));
    ASSERT_EQ(made.status, 0) << made.err << made.out;

    const Replay r = readBack(dir / "city.replay");
    const double minutes = double(r.lastFrame()) / r.header.fps / 60;
    ASSERT_GE(minutes, 1.0);
    EXPECT_GE(checkpoints(r), 60u);
    EXPECT_LT(double(slurp(dir / "city.replay").size()) / minutes, 100e3) << "bytes a minute";
    // The checkpoints see the car move and the money change, or they would prove little.
    std::set<float> xs;
    std::set<int32_t> money;
    for (const Event& e : r.events)
        if (e.kind == EventKind::Checkpoint && e.checkpoint.hasCar) xs.insert(e.checkpoint.position.x), money.insert(e.checkpoint.balances[0]);
    EXPECT_GT(xs.size(), 20u);
    EXPECT_GT(money.size(), 2u);

    // The replay plays on a profile of its own: nothing is written where the player's would be.
    const Launch played = carcity(dir, "--headless --replay " + quoted(dir / "city.replay"), "XDG_DATA_HOME=" + (dir / "xdg").string());
    EXPECT_EQ(played.status, 0) << played.err;
    EXPECT_EQ(played.out, made.out) << "the replay prints what the run printed";
    EXPECT_NE(played.err.find("every checkpoint equal"), std::string::npos) << played.err;
    EXPECT_FALSE(std::filesystem::exists(dir / "xdg"));
}

TEST_F(ReplayRun, ARunThatDoesNotRepeatStopsAtItsFirstDifferingCheckpoint) {
    dir.write("drive.txt", "await scene Garage_Scene\ncall UIScripts OpenSceene FreeCityMode1\nawait scene FreeCityMode1\naxis Vertical 1\nwait 12\n");
    ASSERT_EQ(carcity(dir, "--headless --profile :memory: --script " + quoted(dir / "drive.txt") + " --record " + quoted(dir / "drive.replay")).status, 0);
    Replay r = readBack(dir / "drive.replay");
    // The sixth second's checkpoint moved by the least a float can: the run no longer repeats it.
    uint64_t changedAt = 0;
    for (Event& e : r.events)
        if (e.kind == EventKind::Checkpoint && e.frame == uint64_t(r.header.checkpointFrames) * 6) {
            e.checkpoint.position.z = std::nextafter(e.checkpoint.position.z, 1e9f);
            changedAt = e.frame;
        }
    ASSERT_GT(changedAt, 0u);
    Bytes file = fileStart();
    for (const Bytes& b : {headerChunk(r.header), eventChunk(r.events), endChunk(*r.ending)}) file.insert(file.end(), b.begin(), b.end());
    dir.write("changed.replay", std::string(file.begin(), file.end()));

    const Launch played = carcity(dir, "--headless --replay " + quoted(dir / "changed.replay"));
    EXPECT_EQ(played.status, 2);
    EXPECT_NE(played.err.find("differs from its recording at frame " + std::to_string(changedAt)), std::string::npos) << played.err;

    // A refused file says why, with the status of a failed replay.
    dir.write("cut.replay", slurp(dir / "drive.replay").substr(0, 200));
    const Launch cut = carcity(dir, "--headless --replay " + quoted(dir / "cut.replay"));
    EXPECT_EQ(cut.status, 2);
    EXPECT_NE(cut.err.find("cut off at byte 200"), std::string::npos) << cut.err;
}

TEST_F(ReplayRun, AFailedRunKeepsItsReplayAndAGoodOneLeavesNone) {
    dir.write("fails.txt", "await scene Garage_Scene\nwait 2.5\npref get int MoneyDolar\nno_such_command\n");
    dir.write("works.txt", "await scene Garage_Scene\nwait 1\n");
    const std::string bugs = quoted(dir / "bugs");
    EXPECT_EQ(carcity(dir, "--headless --profile :memory: --record-on-error " + bugs + " --script " + quoted(dir / "works.txt")).status, 0);
    EXPECT_TRUE(std::filesystem::is_empty(dir / "bugs"));

    const Launch failed = carcity(dir, "--headless --profile :memory: --record-on-error " + bugs + " --script " + quoted(dir / "fails.txt"));
    ASSERT_EQ(failed.status, 2);
    std::vector<std::filesystem::path> kept(std::filesystem::directory_iterator(dir / "bugs"), {});
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_NE(failed.err.find("its replay is kept in " + kept[0].string()), std::string::npos) << failed.err;
    const Launch played = carcity(dir, "--headless --replay " + quoted(kept[0]));
    EXPECT_EQ(played.status, 0) << played.err;
    EXPECT_EQ(played.out, failed.out) << "the error is among the lines played back";
}

TEST_F(ReplayRun, ACrashKeepsAllButTheLastSecondAndNamesTheFile) {
    dir.write("long.txt", "await scene Garage_Scene\npref get int MoneyDolar\nwait 100000\n");
    testsupport::Child run({"sh", "-c",
                            "exec env -u DISPLAY -u WAYLAND_DISPLAY '" CARCITY_EXECUTABLE "' --headless --profile :memory: --pace real --record-on-error " +
                                quoted(dir / "bugs") + " --script " + quoted(dir / "long.txt") + " 2> " + quoted(dir / "stderr.txt")});
    std::string line;
    ASSERT_TRUE(run.readLine(line));
    // Two seconds of game time or so at the wall clock's pace, then a crash.
    std::this_thread::sleep_for(std::chrono::milliseconds(2300));
    EXPECT_EQ(run.signalAndWait(SIGSEGV), 128 + SIGSEGV);
    std::vector<std::filesystem::path> kept(std::filesystem::directory_iterator(dir / "bugs"), {});
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_NE(slurp(dir / "stderr.txt").find("crashed; the replay of this run is kept in " + kept[0].string()), std::string::npos);
    const Replay r = readBack(kept[0]);
    EXPECT_FALSE(r.ending);
    EXPECT_GE(checkpoints(r), 1u);
    const Launch played = carcity(dir, "--headless --replay " + quoted(kept[0]));
    EXPECT_EQ(played.status, 0) << played.err;
    EXPECT_NE(played.err.find("without its end"), std::string::npos) << played.err;
}

TEST_F(ReplayRun, TheReplayCommandSavesTheRunSoFarWatchedFromItsLastSeconds) {
    dir.write("asks.txt", "await scene Garage_Scene\nwait 3\nreplay " + (dir / "asked.replay").string() + " 2\nwait 1\n");
    const Launch made = carcity(dir, "--headless --profile :memory: --script " + quoted(dir / "asks.txt"));
    ASSERT_EQ(made.status, 0) << made.out;
    const Replay r = readBack(dir / "asked.replay");
    ASSERT_TRUE(r.ending);
    EXPECT_EQ(r.header.showFrom + uint64_t(2 * r.header.fps), r.ending->frames);
    EXPECT_EQ(carcity(dir, "--headless --replay " + quoted(dir / "asked.replay")).status, 0);
}

} // namespace
} // namespace replay::testing
