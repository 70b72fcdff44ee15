#pragma once
// Replays in the executable: the recording of every run (kept in memory for the driver's
// `replay`, streamed to --record's file and to --record-on-error's folder), and --replay's
// headless playback.
#include "app/carcity/launch_options.h"
#include "platform/replay/replay_recorder.h"

#include <memory>
#include <optional>
#include <ostream>
#include <string>

namespace app {

// The recording of one run of the game, across restarts.
class RunRecording {
public:
    // Throws std::runtime_error when --record's file or --record-on-error's folder cannot be written.
    explicit RunRecording(const LaunchOptions& options);
    ~RunRecording();
    RunRecording(const RunRecording&) = delete;
    RunRecording& operator=(const RunRecording&) = delete;

    // For GameOptions::prepare: each world of the run, before its first scene.
    void attach(engine::World& world);
    // Before a world of the run goes away.
    void detach() { recorder_.detach(); }
    // Hooks the driver's line and replay commands to the recording.
    void hook(driver::DriverOptions& options);
    // The stream the driver prints to: `out`, with each line also recorded.
    std::ostream& printed() { return printed_; }
    // The run is over with this status: the files are finished; --record-on-error's is kept
    // (and named on stderr) when the run failed, removed otherwise.
    void finish(int status);
    replay::Recorder& recorder() { return recorder_; }

private:
    replay::Recorder recorder_;
    replay::PrintedLines tee_;
    std::ostream printed_;
    std::optional<std::string> errorFile_;
};

// --replay FILE without a window: prints the recorded run's output, checks every checkpoint.
// 0 when the run repeats; 2 when the file is refused or a checkpoint differs (named on stderr).
int replayHeadless(const LaunchOptions& options);

} // namespace app
