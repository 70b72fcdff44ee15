#include "platform/replay/playback.h"

#include <algorithm>
#include <cmath>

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

void Playback::seek(uint64_t target) {
    target = std::min(target, lastFrame());
    owed_ = 0;
    if (target < frame()) {
        source_.rewind();
        ++rewinds_;
    }
    Player& p = source_.player();
    p.setPrinting(false);
    p.runTo(target);
    p.setPrinting(true);
}

} // namespace replay
