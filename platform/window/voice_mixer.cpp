/*
 * Mixes playing voices into interleaved stereo. A snapshot of voices is collected from the sources
 * and handed over under a mutex; the next mix matches it to the playback cursors it keeps per
 * source and voice, then adds each clip and limits the sum. Cursors carry on between blocks, so
 * small differences from the reported positions cause no jumps.
 */
#include "platform/window/voice_mixer.h"

#include <algorithm>
#include <cmath>

namespace window {

void VoiceMixer::collect(const std::vector<const engine::AudioSource*>& sources, std::vector<VoiceState>& out) {
    out.clear();
    for (const engine::AudioSource* s : sources) {
        if (!s->audible()) continue;
        for (const engine::AudioVoice& v : s->voices())
            if (v.clip && !v.clip->samples.empty())
                out.push_back({s, v.id, v.clip, v.position, std::clamp(s->volume, 0.f, 1.f) * v.volumeScale, s->pitch,
                               !v.oneShot && s->loop});
    }
}

void VoiceMixer::setVoices(std::vector<VoiceState> voices) {
    // Only a swap happens under the lock; the old list is freed with the parameter, after the lock
    // is released.
    std::lock_guard lock(mutex_);
    voices_.swap(voices);
    fresh_ = true;
}

void VoiceMixer::mix(float* out, int frames, int rate) {
    std::fill(out, out + size_t(frames) * 2, 0.f);
    if (rate <= 0) return;
    std::lock_guard lock(mutex_);
    if (fresh_) {
        // Voices that are no longer played lose their cursors; the others check for drift.
        std::unordered_map<Key, double, KeyHash> kept;
        for (const VoiceState& v : voices_) {
            const Key key{v.source, v.voice};
            double cursor = v.position;
            if (auto it = cursors_.find(key); it != cursors_.end()) {
                const double length = v.clip->lengthSeconds();
                double apart = std::abs(it->second - v.position);
                // Measures distance around the loop: in a 10-second clip, 9.95 and 0.05 are 0.1
                // apart, not 9.9.
                if (v.loop && length > 0) apart = std::min(apart, length - std::fmod(apart, length));
                if (apart <= kResyncSeconds) cursor = it->second;
            }
            kept[key] = cursor;
        }
        cursors_.swap(kept);
        fresh_ = false;
    }
    for (const VoiceState& v : voices_) {
        // Skipping here leaves the cursor where it was.
        if (v.pitch <= 0 || v.volume <= 0) continue; // held, or silent
        double& cursor = cursors_[{v.source, v.voice}];
        const engine::AudioClip& clip = *v.clip;
        const double length = clip.lengthSeconds();
        const size_t n = clip.samples.size();
        // Clip seconds per output frame: pitch 2 at 48000 Hz advances 1/24000.
        const double step = double(v.pitch) / double(rate);
        for (int i = 0; i < frames; ++i) {
            if (cursor >= length) {
                if (!v.loop || length <= 0) break;
                cursor = std::fmod(cursor, length);
            }
            // Linear interpolation between the clip's samples.
            const double at = cursor * double(clip.sampleRate);
            const size_t i0 = std::min(size_t(at), n - 1);
            // A looping clip blends its last sample into its first, avoiding a click at the seam.
            const size_t i1 = i0 + 1 < n ? i0 + 1 : (v.loop ? 0 : i0);
            const float f = float(at - double(i0));
            const float s = (clip.samples[i0] + (clip.samples[i1] - clip.samples[i0]) * f) * v.volume;
            out[2 * i] += s;
            out[2 * i + 1] += s;
            cursor += step;
        }
    }
    // Many voices at once must not wrap around: a gentle limiter rather than a hard clip.
    for (int i = 0; i < frames * 2; ++i) {
        const float x = out[i];
        // Up to 0.8 passes unchanged; above that tanh bends the level towards 1, so a sum of 1.0
        // comes out near 0.95.
        out[i] = std::abs(x) <= 0.8f ? x : std::copysign(0.8f + 0.2f * std::tanh((std::abs(x) - 0.8f) / 0.2f), x);
    }
}

} // namespace window
