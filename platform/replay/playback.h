#pragma once
// Watching a replay: playing at 0.25x to 8x or paused, and seeking anywhere. A seek forwards
// simulates on from where the replay stands; backwards it starts the run again from its
// beginning (the game runs thousands of times faster than real time without drawing), with the
// driver's printed lines held back while it catches up.
#include "platform/replay/replay_player.h"

#include <array>

namespace replay {

// The replay a playback watches, and the way back to its start.
class PlaybackSource {
public:
    virtual ~PlaybackSource() = default;
    virtual Player& player() = 0;
    // A fresh first world at frame 0.
    virtual void rewind() = 0;
};

class Playback {
public:
    static constexpr std::array<double, 6> kSpeeds{0.25, 0.5, 1, 2, 4, 8};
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

    uint64_t frame() const { return player().frame(); }
    uint64_t lastFrame() const { return player().lastFrame(); }
    double fps() const { return player().replay().header.fps; }
    bool ended() const { return frame() >= lastFrame(); }
    const std::optional<Mismatch>& mismatch() const { return player().mismatch(); }
    engine::World& world() { return source_.player().world(); }
    // Changes whenever world() is another world (a seek back, a restart in the run): a window
    // attaches to the new one. Addresses do not tell, a new world may take the old one's place.
    uint64_t worldNumber() const { return rewinds_ + uint64_t(player().restarts()); }

private:
    Player& player() const { return source_.player(); }

    PlaybackSource& source_;
    bool paused_ = true;
    size_t speedIndex_ = 2;
    double owed_ = 0; // game seconds due but not yet run
    uint64_t rewinds_ = 0;
};

} // namespace replay
