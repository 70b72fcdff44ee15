#include "app/carcity/replay_run.h"

#include "app/runtime/game_session.h"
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
    h.checkpointFrames = std::max(1, int(o.fps + 0.5));
    h.balanceKeys = {std::string(game::keys::moneyDolar), std::string(game::keys::gold)};
    return h;
}

std::chrono::sys_days parseIsoDate(const std::string& text) {
    int y = 0;
    unsigned m = 0, d = 0;
    if (std::sscanf(text.c_str(), "%d-%u-%u", &y, &m, &d) == 3) {
        const std::chrono::year_month_day ymd{std::chrono::year{y}, std::chrono::month{m}, std::chrono::day{d}};
        if (ymd.ok()) return std::chrono::sys_days{ymd};
    }
    return calendar::localToday();
}

// Said on stderr by a crash signal's handler, which may only write what is ready.
char crashNote[4200];
size_t crashNoteLength = 0;

void onCrash(int signal) {
    if (crashNoteLength) [[maybe_unused]] auto n = ::write(STDERR_FILENO, crashNote, crashNoteLength);
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

std::string errorFileIn(const std::string& dir) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (!std::filesystem::is_directory(dir, ec)) throw std::runtime_error("--record-on-error: cannot make the folder " + dir);
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &utc);
    return (std::filesystem::path(dir) / ("carcity-" + std::string(stamp) + "-" + std::to_string(getpid()) + ".replay")).string();
}

} // namespace

void prepareReplayWorld(engine::World& world, const replay::Header& header) {
    world.services().screenWidth = header.width;
    world.services().screenHeight = header.height;
    world.services().fullScreen = header.fullscreen;
    // The run's day, all through the run: a replay on another day claims the same rewards.
    const std::chrono::sys_days day = parseIsoDate(header.date);
    calendar::calendarOf(world).setDateSource([day] { return day; });
    for (const auto& [name, value] : header.options) {
        if (name == "server") network::netOf(world).settings().override_ = network::parseServerAddress(value);
        else if (name == "server-key") network::netOf(world).settings().serverKey = network::keyFromHex(value);
    }
}

RunRecording::RunRecording(const LaunchOptions& options)
    : recorder_(headerFor(options)), tee_(std::cout.rdbuf(), recorder_), printed_(&tee_) {
    if (options.record) recorder_.streamTo(*options.record);
    if (options.recordOnError) {
        errorFile_ = errorFileIn(*options.recordOnError);
        recorder_.streamTo(*errorFile_);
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
    prepareReplayWorld(world, recorder_.header());
    recorder_.attach(world);
}

void RunRecording::hook(driver::DriverOptions& options) {
    options.lineRuns = [this](const std::string& line) { recorder_.lineRuns(line); };
    options.saveReplay = [this](const std::string& path, std::optional<double> seconds) { recorder_.save(path, seconds); };
}

void RunRecording::finish(int status) {
    crashNoteLength = 0;
    printed_.flush();
    try {
        recorder_.finish(status);
    } catch (const std::runtime_error& e) {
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

// ---- playback

struct ReplaySession::Parts final : network::TrafficFeed {
    replay::Replay replay;
    std::ostream* out = nullptr;
    std::vector<store::ProfileStore::Entry> startProfile;
    std::optional<runtime::GameSession> session;
    driver::DriverOptions lines;
    replay::Player* player = nullptr;

    // Every world of the replay takes the server's traffic from the player, never from a socket.
    bool next(uint64_t call, network::TrafficItem& item) override { return player && player->next(call, item); }
};

ReplaySession::ReplaySession(const LaunchOptions& options, std::ostream& out) : parts_(std::make_unique<Parts>()) {
    Parts& p = *parts_;
    p.replay = replay::readReplayFile(*options.replay);
    p.out = &out;
    runtime::GameOptions game = options.game;
    // Never the player's profile: the replay's own copy, in memory.
    game.profilePath.reset();
    game.seed = p.replay.header.seed;
    game.prepare = [&p](engine::World& world) {
        for (const auto& e : std::exchange(p.startProfile, {})) {
            if (auto* i = std::get_if<int32_t>(&e.value)) world.prefs().setInt(e.key, *i);
            else if (auto* f = std::get_if<float>(&e.value)) world.prefs().setFloat(e.key, *f);
            else world.prefs().setString(e.key, std::get<std::string>(e.value));
        }
        prepareReplayWorld(world, p.replay.header);
        network::netOf(world).client().setFeed(&p);
    };
    p.lines.fps = p.replay.header.fps;
    p.lines.restart = [&p]() -> engine::World& {
        if (p.replay.header.profileKept) p.startProfile = p.session->world().prefs().entries();
        return p.session->relaunch();
    };
    p.startProfile = p.replay.header.profile;
    p.session.emplace(game);
    rewind();
}

ReplaySession::~ReplaySession() {
    player_.reset();
    if (parts_->session) parts_->session->shutdown();
}

void ReplaySession::rewind() {
    Parts& p = *parts_;
    if (player_) {
        player_.reset();
        p.player = nullptr;
        p.startProfile = p.replay.header.profile;
        p.session->relaunch();
    }
    player_ = std::make_unique<replay::Player>(p.replay, p.session->world(), p.lines, *p.out);
    p.player = player_.get();
}

int replayHeadless(const LaunchOptions& options) {
    try {
        ReplaySession session(options, std::cout);
        replay::Player& player = session.player();
        const auto& header = player.replay().header;
        player.runToEnd();
        if (const auto& m = player.mismatch()) {
            std::cerr << "carcity: the replay differs from its recording at frame " << m->frame << " (" << double(m->frame) / header.fps
                      << " s): recorded " << m->recorded << "; replayed " << m->replayed << std::endl;
            return 2;
        }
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
