#pragma once
// Watching a replay: playing at 0.25x to 8x or paused, and seeking anywhere. A seek simulates on
// from the nearest run of the replay standing at or before the target: the watched one, one of
// the runs kept parked every few minutes of the replay, or a fresh one from the beginning (the
// game runs thousands of times faster than real time without drawing), with the driver's
// printed lines held back while it catches up. A world cannot be copied, so a kept place is a
// whole second run of the replay parked there; the parks are simulated in small slices while
// the replay is watched, and one used by a seek is made again.
#include "platform/replay/replay_player.h"

#include <functional>
#include <array>
#include <chrono>
#include <memory>
#include <vector>

namespace replay {

// The replay a playback watches, and the way back to its start.
class PlaybackSource {
public:
    virtual ~PlaybackSource() = default;
    virtual Player& player() = 0;
    // A fresh first world at frame 0.
    virtual void rewind() = 0;
    // Another run of the same replay, at frame 0, to park at a place to seek from; null: none.
    virtual std::unique_ptr<PlaybackSource> another() { return nullptr; }
    // This source goes on with the other's run from where it stands, and the other with this one's.
    virtual void swapRuns(PlaybackSource&) {}
};

class Playback {
public:
    static constexpr std::array<double, 6> kSpeeds{0.25, 0.5, 1, 2, 4, 8};
    // A run is parked every this many seconds of the replay: a seek simulates at most this long.
    // A long replay spaces them wider, to keep at most kMaxParks (each is a whole game's memory).
    static constexpr double kParkSeconds = 300;
    static constexpr uint64_t kMaxParks = 12;
    // Starts paused at the file's first frame to watch (`showFrom`), seeking there first.
    explicit Playback(PlaybackSource& source);

    bool paused() const { return paused_; }
    void setPaused(bool paused) { paused_ = paused; }
    double speed() const { return kSpeeds[speedIndex_]; }
    void faster();
    void slower();

    // Runs the frames that `realSeconds` of watching take at this speed (none while paused, or
    // at the end). A long stall catches up at most a quarter of a second of game time.
    void advance(double realSeconds);
    // To `frame`, within the run.
    void seek(uint64_t frame);
    void seekSeconds(double seconds) { seek(seconds <= 0 ? 0 : uint64_t(seconds * fps() + 0.5)); }
    // Simulates the parked runs on towards their places for at most `budget`; true once every
    // place has its run (a replay shorter than kParkSeconds has none).
    bool keepPlaces(std::chrono::steady_clock::duration budget);

    uint64_t frame() const { return player().frame(); }
    uint64_t lastFrame() const { return player().lastFrame(); }
    double fps() const { return player().replay().header.fps; }
    bool ended() const { return frame() >= lastFrame(); }
    const std::optional<Mismatch>& mismatch() const { return player().mismatch(); }
    // Good until the next seek or keepPlaces.
    const ui_input::UiState& uiState() const { return player().uiState(); }
    engine::World& world() { return source_.player().world(); }
    // Changes whenever world() is another world (a seek back, a restart in the run): a window
    // attaches to the new one. Addresses do not tell, a new world may take the old one's place.
    uint64_t worldNumber() const { return uint64_t(int64_t(worldsBefore_) + player().restarts()); }

private:
    Player& player() const { return source_.player(); }
    // The watched run is about to be another: worldNumber() goes on from the one it has now.
    void worldChanges(const std::function<void()>& change);
    uint64_t parkFrames() const;

    struct Park {
        uint64_t frame = 0; // where it is kept
        std::unique_ptr<PlaybackSource> run;
    };

    PlaybackSource& source_;
    bool paused_ = true;
    size_t speedIndex_ = 2;
    double owed_ = 0; // game seconds due but not yet run
    int64_t worldsBefore_ = 0;
    std::vector<Park> parks_;
    bool parksMade_ = false;
};

} // namespace replay
