#include "platform/replay/playback.h"

#include <algorithm>
#include <cmath>
#include <exception>

namespace replay {

Playback::Playback(PlaybackSource& source) : source_(source) {
    if (const uint64_t from = player().replay().header.showFrom; from > 0) seek(from);
}

void Playback::faster() { speedIndex_ = std::min(speedIndex_ + 1, kSpeeds.size() - 1); }
void Playback::slower() { speedIndex_ = speedIndex_ == 0 ? 0 : speedIndex_ - 1; }

void Playback::advance(double realSeconds) {
    if (paused_ || ended() || mismatch()) {
        owed_ = 0;
        return;
    }
    owed_ = std::min(owed_ + realSeconds * speed(), 0.25 * std::max(1.0, speed()));
    const double frameSeconds = 1.0 / fps();
    const auto frames = uint64_t(std::floor(owed_ / frameSeconds + 1e-9));
    if (frames == 0) return;
    owed_ -= double(frames) * frameSeconds;
    source_.player().runTo(std::min(frame() + frames, lastFrame()));
}

uint64_t Playback::parkFrames() const {
    return std::max({uint64_t(1), uint64_t(kParkSeconds * fps()), lastFrame() / (kMaxParks + 1) + 1});
}

void Playback::worldChanges(const std::function<void()>& change) {
    const int64_t was = int64_t(worldNumber());
    change();
    worldsBefore_ = was + 1 - player().restarts();
}

void Playback::seek(uint64_t target) {
    target = std::min(target, lastFrame());
    owed_ = 0;
    // The run standing nearest before the target, if a parked one is nearer than the watched one.
    Park* nearest = nullptr;
    for (Park& park : parks_) {
        if (!park.run) continue;
        const uint64_t at = park.run->player().frame();
        if (at <= target && (at > frame() || target < frame()) && (!nearest || at > nearest->run->player().frame())) nearest = &park;
    }
    if (nearest) {
        worldChanges([&] { source_.swapRuns(*nearest->run); });
        // The run it had is on past its place, or before it: made again from the start if past,
        // later, so that the seek does not wait for a fresh world.
        nearest->run->player().setPrinting(false);
    } else if (target < frame()) {
        worldChanges([&] { source_.rewind(); });
    }
    Player& p = source_.player();
    p.setPrinting(false);
    p.runTo(target);
    p.setPrinting(true);
}

bool Playback::keepPlaces(std::chrono::steady_clock::duration budget) {
    using clock = std::chrono::steady_clock;
    const auto until = clock::now() + budget;
    if (!parksMade_) {
        parksMade_ = true;
        for (uint64_t at = parkFrames(); at < lastFrame(); at += parkFrames()) parks_.push_back({at, nullptr});
    }
    // The nearest places first; a slice of frames at a time, so that watching stays smooth.
    constexpr uint64_t kSlice = 120;
    bool done = true;
    for (Park& park : parks_) {
        if (!park.run) {
            // Their games start one at a time as well, so watching does not stall at its start.
            if (clock::now() >= until) return false;
            try {
                park.run = source_.another();
            } catch (const std::exception&) {
                park.run = nullptr; // the file went away: seeks simulate from the start, as without parks
            }
            if (!park.run) {
                parks_.clear();
                return true;
            }
            park.run->player().setPrinting(false);
        }
        if (park.run->player().frame() > park.frame) {
            if (clock::now() >= until) return false;
            park.run->rewind();
            park.run->player().setPrinting(false);
        }
        Player& p = park.run->player();
        while (p.frame() < park.frame && !p.mismatch() && p.frame() < p.lastFrame()) {
            if (clock::now() >= until) return false;
            p.runTo(std::min(park.frame, p.frame() + kSlice));
        }
        done = done && (p.frame() == park.frame || p.mismatch());
    }
    return done;
}

} // namespace replay
