#pragma once
// A replay played back: the file read, and the game session it plays into (its own profile in
// memory, the recorded screen, day and server, the server's traffic from the file).
#include "app/runtime/game_session.h"
#include "platform/replay/playback.h"

#include <iosfwd>
#include <memory>
#include <string>

namespace runtime {

// What every world of a recorded or replayed run starts like: the recorded screen, calendar
// day and server.
void prepareReplayWorld(engine::World& world, const replay::Header& header);

class ReplaySession final : public replay::PlaybackSource {
public:
    // `game` gives the assets; the rest comes from the file. Throws replay::ReplayFileError for a
    // refused file, GameStartError for a game that cannot start.
    ReplaySession(const std::string& path, GameOptions game, std::ostream& out);
    ~ReplaySession() override;
    ReplaySession(const ReplaySession&) = delete;
    ReplaySession& operator=(const ReplaySession&) = delete;

    replay::Player& player() override { return *player_; }
    engine::World& world() { return player_->world(); }
    // Back to the run's start in a fresh first world (a seek backwards).
    void rewind() override;
    // A second session of the same file, printing nowhere.
    std::unique_ptr<replay::PlaybackSource> another() override;
    // Only with another ReplaySession.
    void swapRuns(replay::PlaybackSource& other) override;

private:
    std::string path_;
    GameOptions game_;
    struct Parts;
    std::unique_ptr<Parts> parts_;
    std::unique_ptr<replay::Player> player_;
};

} // namespace runtime
