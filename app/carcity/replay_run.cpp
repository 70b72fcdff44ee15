/*
 * Records a live run, and plays a recorded one back to check it. A RunRecording builds its header
 * from the launch options, then passes worlds, script lines and printed lines to one recorder that
 * lasts across restarts. The crash note is shared by the constructor, the signal handler, finish
 * and the destructor, so only one recording at a time may use it.
 */
#include "app/carcity/replay_run.h"

#include "app/runtime/replay_session.h"
#include "game/profile/profile_keys.h"
#include "platform/calendar/daily_reward_calendar.h"
#include "platform/network/network_service.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <unistd.h>

namespace app {

namespace {

replay::Header headerFor(const LaunchOptions& o) {
    replay::Header h;
    h.gameVersion = replay::gameVersion();
    h.seed = o.game.seed;
    h.fps = o.fps;
    h.width = o.width;
    h.height = o.height;
    h.fullscreen = o.fullscreen;
    if (o.server) h.options.emplace_back("server", o.server->text());
    if (o.serverKey) h.options.emplace_back("server-key", network::keyToHex(*o.serverKey));
    if (o.script) h.options.emplace_back("script", *o.script);
    h.profileKept = o.game.profilePath.has_value();
    h.date = calendar::isoDate(calendar::localToday());
    // Checkpoints fall about one second of frames apart: 60 fps gives 60, 29.97 gives 30, and 0.4
    // rounds to 0 and is raised to 1.
    h.checkpointFrames = std::max(1, int(o.fps + 0.5));
    h.balanceKeys = {std::string(game::keys::moneyDolar), std::string(game::keys::gold)};
    return h;
}

// Said on stderr by a crash signal's handler, which may only write what is ready.
char crashNote[4200];
size_t crashNoteLength = 0;

// Restores the default action and raises the signal again, so the process still ends by the signal
// that struck it.
void onCrash(int signal) {
    if (crashNoteLength) [[maybe_unused]] auto n = ::write(STDERR_FILENO, crashNote, crashNoteLength);
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

std::string errorFileIn(const std::string& dir) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    // Tests the outcome and not create_directories' error, so a folder that already exists will
    // do.
    if (!std::filesystem::is_directory(dir, ec)) throw std::runtime_error("--record-on-error: cannot make the folder " + dir);
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &utc);
    // The process id keeps apart two runs that start in the same second.
    return (std::filesystem::path(dir) / ("carcity-" + std::string(stamp) + "-" + std::to_string(getpid()) + ".replay")).string();
}

} // namespace

// Members are built in declaration order, which matters here: tee_ needs recorder_, and printed_
// needs tee_.
RunRecording::RunRecording(const LaunchOptions& options)
    : recorder_(headerFor(options)), tee_(std::cout.rdbuf(), recorder_), printed_(&tee_) {
    if (options.record) recorder_.streamTo(*options.record);
    if (options.recordOnError) {
        errorFile_ = errorFileIn(*options.recordOnError);
        recorder_.streamTo(*errorFile_);
        // The note is composed now because a signal handler must not build strings; text beyond
        // 4200 bytes is cut.
        const std::string note = "carcity: crashed; the replay of this run is kept in " + *errorFile_ + "\n";
        crashNoteLength = std::min(note.size(), sizeof crashNote);
        std::memcpy(crashNote, note.data(), crashNoteLength);
        for (int s : {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL}) std::signal(s, onCrash);
    }
}

RunRecording::~RunRecording() {
    crashNoteLength = 0;
    recorder_.detach();
}

void RunRecording::attach(engine::World& world) {
    runtime::prepareReplayWorld(world, recorder_.header());
    recorder_.attach(world);
}

void RunRecording::hook(driver::DriverOptions& options) {
    // Both callbacks hold this, so the recording must outlive the driver's run.
    options.lineRuns = [this](const std::string& line) { recorder_.lineRuns(line); };
    options.saveReplay = [this](const std::string& path, std::optional<double> seconds) { recorder_.save(path, seconds); };
}

void RunRecording::finish(int status) {
    // The file may be removed below, so a later crash must not name it.
    crashNoteLength = 0;
    printed_.flush();
    try {
        recorder_.finish(status);
    } catch (const std::runtime_error& e) {
        // A recording that cannot be finished is reported, but the run's own status stays as it
        // was.
        std::cerr << "carcity: " << e.what() << std::endl;
    }
    if (!errorFile_) return;
    if (status != 0) {
        std::cerr << "carcity: the run failed; its replay is kept in " << *errorFile_ << std::endl;
    } else {
        std::error_code ignored;
        std::filesystem::remove(*errorFile_, ignored);
    }
}

int replayHeadless(const LaunchOptions& options) {
    try {
        runtime::ReplaySession session(*options.replay, options.game, std::cout);
        replay::Player& player = session.player();
        const auto& header = player.replay().header;
        player.runToEnd();
        if (const auto& m = player.mismatch()) {
            // Frame 90 of a 60 fps recording is shown as 1.5 s.
            std::cerr << "carcity: the replay differs from its recording at frame " << m->frame << " (" << double(m->frame) / header.fps
                      << " s): recorded " << m->recorded << "; replayed " << m->replayed << std::endl;
            return 2;
        }
        // A recording cut short still returns 0 when no checkpoint it holds differs.
        std::cerr << "carcity: the replay repeats its recording: " << player.frame() << " frames, every checkpoint equal"
                  << (player.replay().ending ? "" : " (the recording stops without its end: the run crashed or was killed)") << std::endl;
        return 0;
    } catch (const replay::ReplayFileError& e) {
        std::cerr << "carcity: " << e.what() << std::endl;
        return 2;
    } catch (const std::exception& e) {
        std::cerr << "carcity: cannot play the replay: " << e.what() << std::endl;
        return 2;
    }
}

} // namespace app
