#include "app/runtime/replay_session.h"

#include "platform/calendar/daily_reward_calendar.h"
#include "platform/network/network_service.h"

#include <chrono>
#include <cstdio>

namespace runtime {

namespace {

std::chrono::sys_days parseIsoDate(const std::string& text) {
    int y = 0;
    unsigned m = 0, d = 0;
    if (std::sscanf(text.c_str(), "%d-%u-%u", &y, &m, &d) == 3) {
        const std::chrono::year_month_day ymd{std::chrono::year{y}, std::chrono::month{m}, std::chrono::day{d}};
        if (ymd.ok()) return std::chrono::sys_days{ymd};
    }
    return calendar::localToday();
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

struct ReplaySession::Parts final : network::TrafficFeed {
    replay::Replay replay;
    std::ostream* out = nullptr;
    std::vector<store::ProfileStore::Entry> startProfile;
    std::optional<GameSession> session;
    driver::DriverOptions lines;
    replay::Player* player = nullptr;

    // Every world of the replay takes the server's traffic from the player, never from a socket.
    bool next(uint64_t call, network::TrafficItem& item) override { return player && player->next(call, item); }
};

ReplaySession::ReplaySession(const std::string& path, GameOptions game, std::ostream& out)
    : path_(path), game_(game), parts_(std::make_unique<Parts>()) {
    Parts& p = *parts_;
    p.replay = replay::readReplayFile(path);
    p.out = &out;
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

std::unique_ptr<replay::PlaybackSource> ReplaySession::another() {
    // What a kept run prints is never shown; it only catches up.
    static std::ostream nowhere(nullptr);
    return std::make_unique<ReplaySession>(path_, game_, nowhere);
}

void ReplaySession::swapRuns(replay::PlaybackSource& other) {
    auto& o = dynamic_cast<ReplaySession&>(other);
    // Each run's parts stay where they are, so the hooks a world holds into them stay good.
    std::swap(parts_, o.parts_);
    std::swap(player_, o.player_);
    std::swap(parts_->out, o.parts_->out);
    player_->setOutput(*parts_->out);
    o.player_->setOutput(*o.parts_->out);
}

} // namespace runtime
