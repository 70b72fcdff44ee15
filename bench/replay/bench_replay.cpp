// Replays: what recording costs a frame of city driving (against the same frame unrecorded, in
// the same run), the bytes a minute of driving takes, and a seek to minute 29 of a 30-minute
// replay, which simulates those 29 minutes again from the run's start.
#include "app/runtime/replay_session.h"
#include "platform/replay/replay_recorder.h"
#include "tests/support/temp_dir.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <optional>
#include <sstream>

namespace {

constexpr double kFps = 60;

replay::Header header() {
    replay::Header h;
    h.gameVersion = replay::gameVersion();
    h.fps = kFps;
    h.checkpointFrames = int(kFps);
    h.date = "2027-01-02";
    h.balanceKeys = {"MoneyDolar", "Gold"};
    return h;
}

// The game in the city with the car driving in circles, recorded or not.
struct CityDrive {
    std::optional<replay::Recorder> recorder;
    std::optional<runtime::GameSession> session;
    std::ostringstream printed;

    explicit CityDrive(bool recorded) {
        if (recorded) recorder.emplace(header());
        runtime::GameOptions options;
        options.prepare = [this](engine::World& w) {
            runtime::prepareReplayWorld(w, recorder ? recorder->header() : header());
            if (recorder) recorder->attach(w);
        };
        session.emplace(options);
        driver::DriverOptions d;
        if (recorder) d.lineRuns = [this](const std::string& l) { recorder->lineRuns(l); };
        std::istringstream script("await scene Garage_Scene\ncall UIScripts OpenSceene FreeCityMode1\nawait scene FreeCityMode1\n"
                                  "axis Vertical 1\naxis Horizontal 0.6\nwait 2\n");
        if (driver::runScript(session->world(), script, printed, d) != 0) throw std::runtime_error("the drive did not start: " + printed.str());
    }
    ~CityDrive() {
        if (recorder) recorder->detach();
    }
    engine::World& world() { return session->world(); }
    // A frame with the steering moving, as a player's stick would: one input event a frame.
    void frame(uint64_t i) {
        world().input().setAxis("Horizontal", 0.4f + 0.3f * float(i % 20) / 20);
        world().frame(1 / kFps);
    }
};

void BM_CityFrame(benchmark::State& state) {
    CityDrive drive(state.range(0) != 0);
    uint64_t i = 0;
    for (auto _ : state) drive.frame(i++);
    state.SetLabel(state.range(0) ? "recorded" : "not recorded");
}
BENCHMARK(BM_CityFrame)->Arg(0)->Arg(1);

void BM_BytesPerMinute(benchmark::State& state) {
    size_t bytes = 0;
    for (auto _ : state) {
        CityDrive drive(true);
        const size_t before = drive.recorder->snapshot(std::nullopt).size();
        for (uint64_t i = 0; i < uint64_t(60 * kFps); ++i) drive.frame(i);
        bytes = drive.recorder->snapshot(std::nullopt).size() - before;
    }
    state.counters["bytes_per_minute"] = double(bytes);
}
BENCHMARK(BM_BytesPerMinute)->Unit(benchmark::kMillisecond)->Iterations(1);

// 30 minutes of driving, recorded once for the seeks.
const std::string& thirtyMinutes() {
    static testsupport::TempDir dir("bench-replay");
    static const std::string path = [] {
        CityDrive drive(true);
        for (uint64_t i = 0; i < uint64_t(30 * 60 * kFps); ++i) drive.frame(i);
        drive.recorder->finish(0);
        const std::string p = (dir / "thirty.replay").string();
        drive.recorder->save(p, std::nullopt);
        return p;
    }();
    return path;
}

// From the replay's start to minute 29 (a seek forwards), and from its end back to minute 29
// (a seek back: a fresh world, then the same 29 minutes).
void BM_SeekToMinute29(benchmark::State& state) {
    const bool back = state.range(0) != 0;
    const std::string& path = thirtyMinutes();
    std::ostringstream printed;
    for (auto _ : state) {
        state.PauseTiming();
        runtime::ReplaySession session(path, {}, printed);
        replay::Playback playback(session);
        if (back) playback.seek(playback.lastFrame());
        state.ResumeTiming();
        playback.seek(uint64_t(29 * 60 * kFps));
        if (playback.mismatch()) state.SkipWithError("the replay differs");
    }
    state.SetLabel(back ? "back from minute 30" : "forwards from the start");
}
BENCHMARK(BM_SeekToMinute29)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
