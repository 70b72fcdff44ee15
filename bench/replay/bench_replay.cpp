// Replays: what recording costs a frame of city driving (against the same frame unrecorded, in
// the same run), the bytes a minute of driving takes, and a seek to minute 29 of a 30-minute
// replay, which simulates those 29 minutes again from the run's start; and what a frame of a
// six-player online room costs to simulate again, the figure a seek in such a replay scales by.
#include "app/runtime/replay_session.h"
#include "platform/replay/replay_recorder.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"

#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include <fstream>
#include <optional>
#include <sstream>
#include <unistd.h>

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

double residentMegabytes() {
    std::ifstream statm("/proc/self/statm");
    double pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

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

// From the replay's start to minute 29 (a seek forwards), from its end back to minute 29 (a
// seek back: a fresh world, then the same 29 minutes), and back again with the parked runs kept
// (the one at minute 25, then 4 minutes).
void BM_SeekToMinute29(benchmark::State& state) {
    const int how = int(state.range(0));
    const std::string& path = thirtyMinutes();
    std::ostringstream printed;
    for (auto _ : state) {
        state.PauseTiming();
        runtime::ReplaySession session(path, {}, printed);
        replay::Playback playback(session);
        if (how > 0) playback.seek(playback.lastFrame());
        if (how > 1) {
            const double before = residentMegabytes();
            while (!playback.keepPlaces(std::chrono::seconds(60))) {
            }
            state.counters["parked_runs_MB"] = residentMegabytes() - before;
        }
        state.ResumeTiming();
        playback.seek(uint64_t(29 * 60 * kFps));
        if (playback.mismatch()) state.SkipWithError("the replay differs");
    }
    state.SetLabel(how == 0 ? "forwards from the start" : how == 1 ? "back from minute 30" : "back from minute 30, parked runs kept");
}
BENCHMARK(BM_SeekToMinute29)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(3);

// A room of six on a real carcity-server, each car driving in circles: the host's recording,
// made once (about 50 s of the wall clock). The last 30 s have all six in the room.
constexpr int kRoomSeconds = 30;

std::string roomScripts(const testsupport::TempDir& dir) {
    const std::string drive = "axis Vertical 1\naxis Horizontal 0.5\n";
    dir.write("host.txt", "pref set string UserName Host\npref set int CurrentCar 3\nload LobbyScene\nawait net ConnectedToMaster 30\n"
                          "frames 2\nclick #CreateRoomButton\ntype #RoomNameInputField Heavy\nclick #CreateButton\nawait net Joined 30\n"
                          "await players 2 60\nframes 2\nclick \"#Canvas/InsideRoomPanel/Player 1/PlayerReadyButton\"\n"
                          "until \"#StartGameButton\".active true 60\nclick #StartGameButton\nawait scene MultiplayerMode 30\n"
                          "await players 6 60\n" + drive + "wait " + std::to_string(kRoomSeconds) + "\nquit\n");
    const std::string lobby = "load LobbyScene\nawait net ConnectedToMaster 30\nframes 2\nclick #RoomListButton\nawait room Heavy 60\n";
    const std::string join = "frames 3\nclick \"#Canvas/RoomListPanel/RoomListContent/Room Heavy/JoinRoomButton\"\n";
    const std::string stay = "await scene MultiplayerMode 60\n" + drive + "wait " + std::to_string(kRoomSeconds + 15) + "\nquit\n";
    dir.write("first.txt", "pref set string UserName First\npref set int CurrentCar 12\n" + lobby + join +
                               "await net Joined 30\nframes 3\nclick \"#Canvas/InsideRoomPanel/Player 2/PlayerReadyButton\"\n" + stay);
    // The other four join the game once it runs.
    for (int i = 1; i <= 4; ++i)
        dir.write("late" + std::to_string(i) + ".txt", "pref set string UserName Late" + std::to_string(i) + "\npref set int CurrentCar " +
                                                          std::to_string(4 + i) + "\n" + lobby + "wait " + std::to_string(6 + i) + "\n" + join + stay);
    return (dir / "host.replay").string();
}

const std::string& sixPlayerRoom() {
    static testsupport::TempDir dir("bench-room");
    static const std::string path = [] {
        const std::string replayPath = roomScripts(dir);
        // The room's programs keep off the cores the measurement is pinned to.
        testsupport::Child server({"taskset", "-c", "4-14", CARCITY_SERVER_EXE, "--port", "0", "--log-level", "quiet"});
        std::string line;
        if (!server.readLine(line)) throw std::runtime_error("the server did not start");
        const auto ready = nlohmann::json::parse(line);
        const std::string address = "127.0.0.1:" + std::to_string(ready.at("listening").get<int>());
        const std::string key = ready.at("publicKey").get<std::string>();
        std::vector<std::unique_ptr<testsupport::Child>> players;
        for (const char* who : {"host", "first", "late1", "late2", "late3", "late4"}) {
            std::vector<std::string> args = {"taskset", "-c", "4-14", CARCITY_EXECUTABLE, "--headless", "--profile", ":memory:", "--server", address,
                                             "--server-key", key, "--script", (dir / (std::string(who) + ".txt")).string()};
            if (std::string(who) == "host") args.insert(args.end(), {"--record", replayPath});
            players.push_back(std::make_unique<testsupport::Child>(args));
        }
        for (auto& p : players) {
            p->allLines();
            if (p->wait() != 0) throw std::runtime_error("a player of the room failed");
        }
        server.signalAndWait(SIGTERM);
        return replayPath;
    }();
    return path;
}

// The room's last seconds, all six in it, simulated again: a frame's cost, and what a seek to
// minute 29 of a 30-minute replay of such a room would take from its start.
void BM_SixPlayerRoomFrames(benchmark::State& state) {
    const std::string& path = sixPlayerRoom();
    std::ostringstream printed;
    uint64_t frames = 0;
    for (auto _ : state) {
        state.PauseTiming();
        runtime::ReplaySession session(path, {}, printed);
        replay::Playback playback(session);
        const uint64_t from = playback.lastFrame() - uint64_t((kRoomSeconds - 5) * kFps);
        playback.seek(from);
        state.ResumeTiming();
        playback.seek(playback.lastFrame());
        frames = playback.frame() - from;
        if (playback.mismatch()) state.SkipWithError("the replay differs");
    }
    state.counters["frames"] = double(frames);
    state.counters["us_per_frame"] = benchmark::Counter(double(frames) * double(state.iterations()) / 1e6,
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SixPlayerRoomFrames)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
